#pragma once
// `statement_delete {id}`: a stored statement of a bank file taken back, its original
// waiting in the inbox again; `statement_restore {id}` undoes the last such deletion.
#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/statement_deleted.hpp"

namespace korvelin::commands {

Result<records::StatementDeleted> statement_delete(const App& app, records::StatementIdArgs args);
Status statement_restore(const App& app, records::StatementIdArgs args);

}  // namespace korvelin::commands
