/*
 * Hands each edit to the store function that performs it and wraps the inverse it returns in an
 * Applied with no folder; a failed store call comes back as its error, and the transaction is left
 * to the caller.
 */
#include "store/undo_marks.hpp"

#include "store/mark.hpp"
#include "store/untracked.hpp"

namespace korvelin::store::undo {
namespace {

Result<Applied> with_inverse(Result<records::Edit> inverse) {
    KRV_TRY(records::Edit edit, std::move(inverse));
    return Applied{std::nullopt, std::move(edit)};
}

}  // namespace

Result<Applied> write(Connection& db, const records::edit::Mark& e) {
    return with_inverse(mark::add_party_alias(db, e.label, e.pattern));
}

Result<Applied> write(Connection& db, const records::edit::MarkUntracked& e) {
    return with_inverse(untracked::mark_untracked(db, e.label, e.bank, e.pattern));
}

Result<Applied> write(Connection& db, const records::edit::SetUntracked& e) {
    return with_inverse(untracked::set_untracked(db, e.party, e.untracked, e.bank, e.drop_alias));
}

}  // namespace korvelin::store::undo
