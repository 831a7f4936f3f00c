// The pipeline from the file: parsed first, before anything is locked or written.
#include "import/inbox.hpp"
#include "import/pipeline.hpp"

namespace korvelin::import {

Result<ImportOutcome> import_statement_file(const std::filesystem::path& file, const registry::Registry& registry,
                                            store::Connection& db, const Effects& effects) {
    KRV_TRY(const statement::Statement statement, read_inbox_statement(file));
    return import_parsed_statement(file, statement, registry, db, effects);
}

}  // namespace korvelin::import
