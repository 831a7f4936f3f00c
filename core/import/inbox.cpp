#include "import/inbox.hpp"

#include <fmt/format.h>

#include "parsers/format.hpp"

namespace korvelin::import {

Result<store::import::Statement> read_inbox_statement(const std::filesystem::path& path) {
    auto statement = parsers::parse_pdf(path);
    if (!statement) return fail(::fmt::format("не разобран ({})", statement.error()));
    return std::move(statement).value();
}

}  // namespace korvelin::import
