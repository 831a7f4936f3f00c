/*
 * Takes a stored statement back or restores it, each under a write guard whose import effects are
 * handed to the import code. Both tell end_import how the work went before they answer, on failure
 * as well as success.
 */
#include "commands/statement_delete.hpp"

#include "import/statement_delete.hpp"
#include "state/own_write.hpp"

namespace korvelin::commands {

Result<records::StatementDeleted> statement_delete(const App& app, records::StatementIdArgs args) {
    state::OwnWriteGuard write(app.state);
    Result<korvelin::import::DeletedStatement> deleted =
        korvelin::import::delete_statement(write.import_effects(app.context), args.id);
    // The outcome is taken here, before the lines below move the error or the inbox out of the
    // result.
    state::end_import(write, deleted.ok());
    if (!deleted) return std::move(deleted).take_error();
    return records::StatementDeleted{.inbox = std::move(deleted->inbox),
                                     .operations = static_cast<std::int64_t>(deleted->operations)};
}

Status statement_restore(const App& app, records::StatementIdArgs args) {
    state::OwnWriteGuard write(app.state);
    Status restored = korvelin::import::restore_statement(write.import_effects(app.context), args.id);
    state::end_import(write, restored.ok());
    return restored;
}

}  // namespace korvelin::commands
