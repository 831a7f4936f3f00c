#pragma once
// The edits of categories, rules, party and operation categories, income sources and
// agent proposals, as the edit engine applies them: the read before writing that
// builds the inverse, and the write that gives it. Overloads picked by the engine.
#include <optional>

#include "base/result.hpp"
#include "records/edit.hpp"
#include "store/sqlite.hpp"
#include "store/undo.hpp"

namespace korvelin::store::undo {

namespace category_edit = records::edit;

Result<std::optional<records::Edit>> read_inverse(Connection& db, const category_edit::DeleteCategory& e);
Result<std::optional<records::Edit>> read_inverse(Connection& db, const category_edit::DeleteCategoryRule& e);
Result<std::optional<records::Edit>> read_inverse(Connection& db, const category_edit::ApplyProposal& e);

Result<Applied> write(Connection& db, const category_edit::AddCategory& e);
Result<Applied> write(Connection& db, const category_edit::UpdateCategory& e);
Result<Applied> write(Connection& db, const category_edit::DeleteCategory& e);
Result<Applied> write(Connection& db, const category_edit::AddCategoryRule& e);
Result<Applied> write(Connection& db, const category_edit::DeleteCategoryRule& e);
Result<Applied> write(Connection& db, const category_edit::SetPartyCategory& e);
Result<Applied> write(Connection& db, const category_edit::SetSource& e);
Result<Applied> write(Connection& db, const category_edit::SetOpCategory& e);
Result<Applied> write(Connection& db, const category_edit::ApplyProposal& e);
Result<Applied> write(Connection& db, const category_edit::RejectProposal& e);
Result<Applied> write(Connection& db, const category_edit::UnapplyProposal& e);
Result<Applied> write(Connection& db, const category_edit::RestoreCategoryRule& e);
Result<Applied> write(Connection& db, const category_edit::RestoreCategory& e);

}  // namespace korvelin::store::undo
