#pragma once
// The agreement number printed in a filed statement, kept by the running program (App's
// agreement_numbers, beside its other kept answers) so that the bank plan reads each
// statement's file once, not at every `banks`. A number is kept by the statement's row
// and the file's hash as the row records it, with the identity of the file it was read
// from (device, inode, size, modification and change time): it is given again while the file at the
// row's path still has that identity, without reading a byte of it. On any change the
// file is read and hashed again against the row: one with the row's bytes is read again
// (the number kept anew), any other, or none at all, is refused as a fresh program refuses
// it and the number dropped. A file whose bytes are not the row's is never read as the
// statement. Only a number that was read (or read as missing) is kept: a file that could
// not be read is tried again the next time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.hpp"

namespace korvelin::bank::agreement {

// Which filed statement: its row and its file's hash as the row records it.
struct StatementKey {
    std::int64_t id = 0;
    std::string sha256;
};

// The numbers a running program keeps; one for its life, shared by its commands.
struct KeptNumbers {
    struct Entry;
    std::mutex lock;
    std::map<std::pair<std::int64_t, std::string>, std::shared_ptr<Entry>> entries;
};

// The statement's number from the bytes of its file (none when it has none).
using ReadNumber = std::function<Result<std::optional<std::string>>(std::string_view bytes)>;

// The number of the statement whose file lies at `file`, as described above; `read`
// called only with the bytes of a file whose hash is the row's, when none of that file is
// kept. Concurrent askers of one statement wait for one read.
Result<std::optional<std::string>> kept_number(KeptNumbers& numbers, const std::filesystem::path& file,
                                               const StatementKey& key, const ReadNumber& read);

// "файл выписки изменён после импорта: {path}" — a file at the row's path whose bytes are
// not the row's.
std::string changed_file_text(const std::filesystem::path& file);

}  // namespace korvelin::bank::agreement
