// Apart from the rest of the pipeline: only this needs the PDF text layer.
#include <fmt/format.h>

#include "import/pipeline.hpp"
#include "parsers/format.hpp"

namespace korvelin::import {

Result<ImportOutcome> import_statement_file(const std::filesystem::path& file, const registry::Registry& registry,
                                            store::Connection& db) {
    auto statement = parsers::parse_pdf(file);
    if (!statement) return fail(::fmt::format("не разобран ({})", statement.error()));
    return import_parsed_statement(file, *statement, registry, db);
}

}  // namespace korvelin::import
