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
    std::set<Identity> folders;  // the root and every folder below it
    std::set<Identity> linked;   // the folders links in them lead to, never read
    std::set<Identity> files;    // every regular file in them, and every one a link leads to
    std::size_t visited = 0;     // the names read, every one of them below the root
    bool whole = true;           // false once the walk stopped at kTreeNames or kTreeDepth
};

// How many names a walk reads before it stops: far above any real data folder.
inline constexpr std::size_t kTreeNames = 1'000'000;
// How deep it goes.
inline constexpr int kTreeDepth = 64;

// The tree at `root` (a link at the root followed): every folder below it and every
// regular file, each read once. A link below the root is never walked through: what it
// leads to is taken by identity alone, so a link to "/" or to the home folder costs one
// look, and no name outside the root is read. Past kTreeNames names or kTreeDepth folders
// deep the walk stops and says so (`whole`). A missing root is an empty tree; a failure
// is the system's error text with errno as its code. What vanishes while it is read is
// left out.
Result<TreeIdentities> read_tree(const std::filesystem::path& root);

// Whether the folder held at `folder` is one of the tree's folders or one a link of it
// leads to, or any folder above it up to "/" (each reached through "..", opened from the
// one below) is one of the tree's own folders.
Result<bool> folder_in_tree(int folder, const TreeIdentities& tree);

}  // namespace korvelin::files
