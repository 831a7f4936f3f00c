#pragma once
// The edits of marks and untracked accounts as the edit engine applies them; their
// stores give the inverse, so nothing is read before writing. Overloads picked by the
// engine.
#include "base/result.hpp"
#include "records/edit.hpp"
#include "store/sqlite.hpp"
#include "store/undo.hpp"

namespace korvelin::store::undo {

Result<Applied> write(Connection& db, const records::edit::Mark& e);
Result<Applied> write(Connection& db, const records::edit::MarkUntracked& e);
Result<Applied> write(Connection& db, const records::edit::SetUntracked& e);

}  // namespace korvelin::store::undo
