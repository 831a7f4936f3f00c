#pragma once
// Statement files no row names. An import puts its file in place inside the transaction
// that stores its rows; a process killed between the two leaves the file without them.
// Such a file is removed only when its bytes are kept elsewhere: waiting in the inbox
// (they import again) or filed under a row's name. Anything else stays: it may be the
// user's only copy.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/file_read.hpp"
#include "base/result.hpp"
#include "import/pipeline.hpp"
#include "store/sqlite.hpp"

namespace korvelin::import {

// What one start's sweep reads at most, over every file it compares, each pair found alike
// counted twice (it is compared again before its removal): a comparison that would pass it
// waits for a later start.
inline constexpr std::uint64_t kStraySweepReadBytes = std::uint64_t{256} << 20;
// How many strays one start's sweep finds at most, each held open with its twin until it
// is removed; the rest wait for a later start.
inline constexpr std::size_t kStraySweepMostFound = 64;

// A stray file found to hold the same bytes as its twin: the file at a row's name, or a
// file waiting in the inbox. Each held open as it was compared.
struct StrayTwin {
    std::filesystem::path stray;
    files::HeldFile stray_file;
    std::filesystem::path twin;
    files::HeldFile twin_file;
    // One file under two names: nothing to compare again.
    bool one_file = false;
};

// Outside any lock, so that no import waits on the reading: each regular file
// statement/<bank>/<account>/<name> that no statement.file_path names, no larger than a
// statement may be, compared block by block with each twin of its size (the file at a
// row's name, an inbox file) until one holds the same bytes. The strays are taken in an
// order drawn from `order_seed` (the context's seed: random in the program, fixed in
// tests), so that strays that differ from their twins only late, and stay, cannot hold the
// reading to themselves start after start. The comparisons stop at the first block that
// differs and together read at most kStraySweepReadBytes, the comparison again of each
// pair found alike counted in; at most kStraySweepMostFound strays are found; a stray past
// either waits for a later start, unread. Only a failure of the database is reported.
Result<std::vector<StrayTwin>> find_strays_with_twins(store::Connection& db, const store::DataFolder& data,
                                                      std::uint64_t order_seed);

// Under the write lock (BEGIN IMMEDIATE, so no import is placing a file meanwhile): each
// stray still named by no row, whose name and whose twin's still lead to the files held
// since they were compared (device, inode, size), and which, compared again through
// those held files just before its removal, still holds its twin's bytes, is removed;
// then its account and bank folders when empty. A file rewritten in place keeps its
// inode and may keep its size and even its time (timestamps move in ticks): only its
// bytes tell.
// Removal is best effort, through the effects' writer; only a failure of the database
// is reported.
Status remove_strays(store::Connection& db, const std::vector<StrayTwin>& strays, const Effects& effects);

// Both, as the start runs them.
Status remove_stray_statements(store::Connection& db, const Effects& effects, std::uint64_t order_seed);

}  // namespace korvelin::import
