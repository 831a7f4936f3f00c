#pragma once
// The agreement number printed in a filed statement, read from its file at most once a
// process. A filed statement never changes: its file's hash is in its row, and a row's id
// may be taken again only by another row, so the number is kept by the data folder (whose
// database holds the row), the row's id and the hash, for the process's life. Only a number that was read (or read as
// missing) is kept: a file that could not be read is tried again the next time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace korvelin::bank::agreement {

// Which filed statement: its data folder, its row and its file's hash.
struct StatementKey {
    std::filesystem::path data_root;
    std::int64_t id = 0;
    std::string sha256;
};

// The statement's number as read by `read` (none when it has none), `read` called only
// when no number of that statement is kept; concurrent askers of one statement wait for
// one read.
using ReadNumber = std::function<Result<std::optional<std::string>>()>;
Result<std::optional<std::string>> kept_number(const StatementKey& key, const ReadNumber& read);

}  // namespace korvelin::bank::agreement
