#pragma once
// A write of several commits (the broker's synchronisation: accounts, operations,
// positions and the ledger's posting, each its own transaction) marks itself under way
// for every program on the database, so that another program's idle check tells it once,
// after its last commit, not once for each. The mark is a shared lock (flock) on the file
// kLongWriteMark beside the database, held for the write's length; a program that asks
// whether one is under way tries the lock exclusively and lets it go at once. Both are
// best effort: a mark that cannot be made or read is taken as none, which at worst tells
// a write twice.
#include <filesystem>
#include <string_view>

#include "base/file_descriptor.hpp"

namespace korvelin::state {

// Beside the database: "korvelin.db" → "korvelin.db.long-write".
inline constexpr std::string_view kLongWriteMark = ".long-write";

// Held while it lives.
struct LongWriteMark {
    explicit LongWriteMark(const std::filesystem::path& database);

private:
    files::Descriptor held_;
};

// Whether a program (this one too) holds a LongWriteMark on `database` now. Never waits.
bool long_write_under_way(const std::filesystem::path& database);

}  // namespace korvelin::state
