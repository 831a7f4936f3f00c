#pragma once
// Reading a statement file waiting in the inbox, before anything is locked or written.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/file_read.hpp"
#include "base/result.hpp"
#include "pdf/reader.hpp"
#include "statement/statement.hpp"

namespace korvelin::import {

// Parses the file; "не разобран ({})" with the parser's error.
Result<statement::Statement> read_inbox_statement(const std::filesystem::path& path, const pdf::ReadPdf& read);

// A statement with the digest of the bytes it was read from.
struct InboxStatement {
    statement::Statement statement;
    std::string sha256;
};

// The same over the bytes of the inbox file `path`, read once: another import of the
// same bytes removes the file once it commits, and this import then goes on from the
// bytes and their digest.
Result<InboxStatement> read_inbox_bytes(std::string_view bytes, const std::filesystem::path& path,
                                        const pdf::ReadPdf& read);

// The same when the digest of `bytes` is known already.
Result<InboxStatement> read_inbox_bytes(std::string_view bytes, std::string sha256, const std::filesystem::path& path,
                                        const pdf::ReadPdf& read);

// The whole inbox file, read once, and which file it was (files::read_identified_file):
// "не открывается: {file name}" when it cannot be opened, the refusal naming it when it
// is no regular file.
Result<files::IdentifiedFile> read_inbox_file(const std::filesystem::path& path);

// The inbox name `path` still leads to the file `read` was read from, as large as it was
// then, and all of it was read; else "файл во входящих изменился во время чтения": what
// was read may be only part of a file still being written, or no longer what lies there.
Status unchanged_since_read(const std::filesystem::path& path, const files::IdentifiedFile& read);

}  // namespace korvelin::import
