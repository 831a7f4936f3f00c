#pragma once
// Naming and writing a statement file that came from outside into the inbox.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file_read.hpp"
#include "base/result.hpp"
#include "base/writer.hpp"
#include "store/paths.hpp"

namespace korvelin::import {

// The last component of a file name given from outside; none when it is empty, "." or
// "..", holds a NUL, or the name climbs out with a ".." component.
std::optional<std::string> plain_file_name(std::string_view name);

// A file written into the inbox: its path, and the file itself held (none when the
// writer held none).
struct InboxCopy {
    std::filesystem::path path;
    std::optional<files::HeldFile> held;
};

// Writes `bytes` as a new file of the inbox under the last component of `name` (with
// the extension of the file's kind after it when it has none; "{stem} ({n}).{its
// extension}" when taken; the stem shortened
// by whole characters so that the name fits 255 bytes; a bank file of the same bytes
// waiting there already is taken as it is), 0600 and never over another file, and gives
// its path and the file as written. The folders are `data`'s, the file goes through
// `writer`. The error is the reply's message as it is.
Result<InboxCopy> write_inbox_file(const store::DataFolder& data, const files::Writer& writer, std::string_view name,
                                   std::span<const std::uint8_t> bytes);

}  // namespace korvelin::import
