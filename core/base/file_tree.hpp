#pragma once
// What a tree of folders is made of, by identity (device and inode) rather than by name:
// a place found in it is found however it is reached (a link, a bind mount, a folder
// moved away and linked back, a hard link to a file).
#include <sys/types.h>

#include <compare>
#include <filesystem>
#include <set>

#include "base/result.hpp"

namespace korvelin::files {

struct Identity {
    ::dev_t device = 0;
    ::ino_t inode = 0;
    auto operator<=>(const Identity&) const = default;
};

struct TreeIdentities {
    std::set<Identity> folders;  // the root, every folder below it and every folder a link in it leads to
    std::set<Identity> files;    // every regular file among them
};

// How many names a tree may hold before reading it is refused: far above any real data
// folder, only a bound on a link that leads somewhere vast.
inline constexpr std::size_t kTreeNames = 1'000'000;

// The tree at `root` (a link at the root followed), read whole: every folder and the
// folders its links lead to (each read once, however often reached), every regular
// file. A missing root is an empty tree. A tree past kTreeNames names or 64 folders deep
// is refused naming the root; another failure is the system's error text with errno as
// its code. What vanishes while it is read is left out.
Result<TreeIdentities> read_tree(const std::filesystem::path& root);

// Whether the folder held at `folder`, or any folder above it up to "/" (each reached
// through "..", opened from the one below), is one of the tree's folders.
Result<bool> folder_in_tree(int folder, const TreeIdentities& tree);

}  // namespace korvelin::files
