#include "import/inbox.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <cerrno>

#include "base/file_read.hpp"
#include "bankfiles/statement_kind.hpp"
#include "base/sha256.hpp"
#include "parsers/format.hpp"
#include "pdf/statement_size.hpp"

namespace korvelin::import {
namespace {

// The refusal of the inbox file `path` past a statement's size, in the words of its kind:
// only its first bytes are read.
std::string too_large_refusal(const std::filesystem::path& path) {
    char head[bankfiles::kKindHead];
    ssize_t got = -1;
    if (Result<files::HeldFile> held = files::hold_regular_file(path)) got = ::pread(held->fd->get(), head, sizeof head, 0);
    const std::string_view start(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    return bankfiles::too_large_refusal(bankfiles::statement_kind(start), path.string());
}

}  // namespace

Result<statement::Statement> read_inbox_statement(const std::filesystem::path& path, const pdf::ReadPdf& read) {
    auto statement = parsers::parse_pdf(path, read);
    if (!statement) return fail(::fmt::format("не разобран ({})", statement.error()));
    return std::move(statement).value();
}

Result<InboxStatement> read_inbox_bytes(std::string_view bytes, const std::filesystem::path& path,
                                        const pdf::ReadPdf& read) {
    return read_inbox_bytes(bytes, sha256::hex_of(bytes), path, read);
}

Result<InboxStatement> read_inbox_bytes(std::string_view bytes, std::string sha256,
                                        const std::filesystem::path& path, const pdf::ReadPdf& read) {
    auto statement = parsers::parse_pdf_bytes(bytes, path, read);
    if (!statement) return fail(::fmt::format("не разобран ({})", statement.error()));
    return InboxStatement{std::move(statement).value(), std::move(sha256)};
}

Result<files::IdentifiedFile> read_inbox_file(const std::filesystem::path& path) {
    // A file past a statement's size is refused by its size, before a byte of it is read.
    Result<files::IdentifiedFile> bytes = files::read_identified_file(path, pdf::kMaxStatementBytes);
    if (!bytes && bytes.failure().code == EFBIG) return fail(too_large_refusal(path));
    // What is no regular file of the user's is named as such; a file that cannot be
    // opened, by its name.
    if (!bytes && bytes.failure().code != 0) return fail(::fmt::format("не открывается: {}", path.filename().string()));
    return bytes;
}

Status unchanged_since_read(const std::filesystem::path& path, const files::IdentifiedFile& read) {
    if (read.bytes.size() == read.file.identity.size && files::still_names(path, read.file)) return {};
    return fail("файл во входящих изменился во время чтения");
}

}  // namespace korvelin::import
