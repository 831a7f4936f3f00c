/*
 * Parses one statement file with the PDF reader taken from the effects, then imports the result; a
 * file that fails to parse returns its error before the database is touched.
 */
#include "support/import_file.hpp"

#include "import/inbox.hpp"

namespace korvelin::testing {

Result<import::ImportOutcome> import_statement_file(const std::filesystem::path& file,
                                                    const registry::Registry& registry, store::Connection& db,
                                                    const import::Effects& effects) {
    KRV_TRY(const statement::Statement statement, import::read_inbox_statement(file, effects.read_pdf));
    return import::import_parsed_statement(file, statement, registry, db, effects);
}

}  // namespace korvelin::testing
