#include "import/inbox.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "base/sha256.hpp"
#include "parsers/format.hpp"

namespace korvelin::import {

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

Result<std::string> inbox_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(::fmt::format("не открывается: {}", path.filename().string()));
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace korvelin::import
