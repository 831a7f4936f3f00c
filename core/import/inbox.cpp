#include "import/inbox.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#include "base/sha256.hpp"
#include "parsers/format.hpp"

namespace korvelin::import {

Result<statement::Statement> read_inbox_statement(const std::filesystem::path& path) {
    auto statement = parsers::parse_pdf(path);
    if (!statement) return fail(::fmt::format("не разобран ({})", statement.error()));
    return std::move(statement).value();
}

Result<InboxStatement> read_inbox_bytes(std::string_view bytes, const std::filesystem::path& path) {
    auto statement = parsers::parse_pdf_bytes(bytes, path);
    if (!statement) return fail(::fmt::format("не разобран ({})", statement.error()));
    return InboxStatement{std::move(statement).value(), sha256::hex_of(bytes)};
}

Result<InboxStatement> read_inbox_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(::fmt::format("не открывается: {}", path.filename().string()));
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return read_inbox_bytes(bytes, path);
}

}  // namespace korvelin::import
