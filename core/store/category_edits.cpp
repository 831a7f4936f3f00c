/*
 * Carries out category, rule, source and proposal edits and supplies the edits that undo some of
 * them. Additions return their inverse from write, since the new id is known only then. Deletions
 * and applied proposals need read_inverse to run before write, because afterwards the old state is
 * gone. Restoring puts rows back under their old ids, so references and rule order survive. The
 * SQL of ordinary edits lives in the category, source and proposal modules; only the restoring
 * inserts are written here.
 */
#include "store/category_edits.hpp"

#include <string>
#include <tuple>
#include <vector>

#include "category/category.hpp"
#include "registry/alias.hpp"
#include "store/category.hpp"
#include "store/proposal.hpp"
#include "store/query.hpp"
#include "store/registry_lookup.hpp"
#include "store/source.hpp"

namespace korvelin::store::undo {
namespace {

using records::Edit;
namespace edit = records::edit;

// The store wrote one row last; its id is what undoing removes.
Result<Applied> inverse(Edit edit) { return Applied{std::nullopt, std::move(edit)}; }

// For writes that have no inverse of their own to report: success gives an Applied without one,
// and a failure is passed on.
Result<Applied> done(Status written) {
    if (!written) return std::move(written).take_error();
    return Applied{};
}

// Collects what category::remove will take along through the foreign keys: rules, manual choices,
// party links and proposals. A new table that refers to categories has to be added here and to the
// restoring write, or undo loses its rows. No code is recorded, as remove refuses a category that
// has one.
Result<records::DeletedCategory> read_deleted(Connection& db, std::int64_t id,
                                              std::tuple<std::string, std::string, std::int64_t> head) {
    records::DeletedCategory out;
    out.id = id;
    std::tie(out.name, out.kind, out.position) = std::move(head);
    // The rule ids are kept because load orders rules by id: a rule brought back under a new id
    // would be tried before rules that used to outrank it.
    KRV_TRY(auto rules, (query_rows<std::int64_t, std::string>(
                            db, "SELECT id, pattern FROM category_rule WHERE category = ? ORDER BY id", id)));
    for (auto& [rule, pattern] : rules) out.rules.emplace_back(rule, std::move(pattern));
    KRV_TRY(auto ops, (query_rows<std::string, std::string>(
                          db, "SELECT account, fp FROM op_category WHERE category = ?", id)));
    for (auto& [account, fp] : ops) out.ops.push_back({std::move(account), std::move(fp)});
    KRV_TRY(auto parties, query_rows<std::int64_t>(db, "SELECT id FROM party WHERE category = ? ORDER BY id", id));
    for (auto& [party] : parties) out.parties.push_back(party);
    // The whole proposal row is saved except its category, which is the one being deleted and is
    // filled in again on restore.
    KRV_TRY(out.proposals,
            query_all(
                db, "SELECT id, created, pattern, account, fp, note, status FROM proposal WHERE category = ? ORDER BY id",
                [](const Statement& row) -> Result<records::ProposalRow> {
                    // The types match the SELECT above position by position: pattern, account and
                    // fp may be NULL, the other columns may not.
                    KRV_TRY(auto r, (read_columns<std::int64_t, std::string, std::optional<std::string>,
                                                  std::optional<std::string>, std::optional<std::string>, std::string,
                                                  std::string>(row)));
                    auto& [pid, created, pattern, account, fp, note, status] = r;
                    return records::ProposalRow{pid,         std::move(created), std::move(pattern), std::move(account),
                                                std::move(fp), std::move(note),    std::move(status)};
                },
                id));
    return out;
}

}  // namespace

// Has to run before the deletion. An empty result means there is nothing to undo and is not an
// error.
Result<std::optional<Edit>> read_inverse(Connection& db, const edit::DeleteCategory& e) {
    KRV_TRY(auto head, (query_rows<std::string, std::string, std::int64_t>(
                           db, "SELECT name, kind, position FROM category WHERE id = ?", e.id)));
    // A missing category: the delete reports it.
    if (head.empty()) return std::optional<Edit>();
    KRV_TRY(records::DeletedCategory deleted, read_deleted(db, e.id, std::move(head.front())));
    return std::optional<Edit>(Edit{edit::RestoreCategory{std::move(deleted)}});
}

// The rule's own id goes into the inverse beside its category and pattern, so it returns to its
// old place. For a missing rule the result is empty and delete_rule reports it.
Result<std::optional<Edit>> read_inverse(Connection& db, const edit::DeleteCategoryRule& e) {
    KRV_TRY(auto rows, (query_rows<std::int64_t, std::string>(
                           db, "SELECT category, pattern FROM category_rule WHERE id = ?", e.id)));
    if (rows.empty()) return std::optional<Edit>();
    auto& [category, pattern] = rows.front();
    return std::optional<Edit>(Edit{edit::RestoreCategoryRule{e.id, category, std::move(pattern)}});
}

// Must be called before the proposal is applied, since it is the state before the change that undo
// needs.
Result<std::optional<Edit>> read_inverse(Connection& db, const edit::ApplyProposal& e) {
    return proposal::prior_state(db, e.id);
}

// The name returned by required_text is the one checked and stored, not the raw field of the edit.
Result<Applied> write(Connection& db, const edit::AddCategory& e) {
    KRV_TRY(std::string name, required_text(e.name, "название"));
    KRV_CHECK(registry::name_fits(name));
    KRV_CHECK(category::add(db, name, e.kind));
    // Correct only while the category's INSERT is the last insert on this connection; an insert
    // added after it in category::add would make undo delete the wrong id.
    return inverse(Edit{edit::DeleteCategory{db.last_insert_rowid()}});
}

Result<Applied> write(Connection& db, const edit::UpdateCategory& e) {
    KRV_TRY(std::string name, required_text(e.name, "название"));
    KRV_TRY(auto stored, query_rows<std::string>(db, "SELECT name FROM category WHERE id = ?", e.id));
    // The current name is handed over with the new one. A missing category gives no current name,
    // and the lookup does not report it: category::update does, once the name has fitted.
    KRV_CHECK(registry::name_fits(name, stored.empty() ? std::nullopt
                                                        : std::optional<std::string_view>(std::get<0>(stored.front()))));
    return done(category::update(db, e.id, name, e.kind));
}

// Gives no inverse: by now the rules and choices are gone, so it must have been read already.
Result<Applied> write(Connection& db, const edit::DeleteCategory& e) { return done(category::remove(db, e.id)); }

Result<Applied> write(Connection& db, const edit::AddCategoryRule& e) {
    KRV_TRY(std::string pattern, required_text(e.pattern, "правило"));
    // Checked before add_rule, so a pattern that does not fit is refused even when the category
    // already holds it.
    KRV_CHECK(korvelin::registry::user_pattern_fits(pattern));
    KRV_TRY(const std::int64_t rule, category::add_rule(db, e.category, pattern));
    return inverse(Edit{edit::DeleteCategoryRule{rule}});
}

Result<Applied> write(Connection& db, const edit::DeleteCategoryRule& e) {
    return done(category::delete_rule(db, e.id));
}

Result<Applied> write(Connection& db, const edit::SetPartyCategory& e) {
    return done(category::set_party_category(db, e.party, e.category));
}

Result<Applied> write(Connection& db, const edit::SetSource& e) {
    return done(source::set_source(db, e.party, e.distribute, e.days));
}

Result<Applied> write(Connection& db, const edit::SetOpCategory& e) {
    return done(category::set_op_category(db, e.operation, e.category));
}

// The inverse was read before, by prior_state.
Result<Applied> write(Connection& db, const edit::ApplyProposal& e) { return done(proposal::apply(db, e.id)); }

Result<Applied> write(Connection& db, const edit::RejectProposal& e) { return done(proposal::reject(db, e.id)); }

// What to go back to travels in the edit itself, as remove_rule and previous.
Result<Applied> write(Connection& db, const edit::UnapplyProposal& e) {
    return done(proposal::unapply(db, e.id, e.remove_rule, e.previous));
}

// Inserts under the old id, which puts the rule back between its neighbours: rule 7 is again tried
// after 8 and before 6. If the id or the category is not available, the insert fails and
// explain_restore words the error.
Result<Applied> write(Connection& db, const edit::RestoreCategoryRule& e) {
    if (Status s = db.execute("INSERT INTO category_rule(id, category, pattern) VALUES (?, ?, ?)", e.id, e.category,
                              e.pattern);
        !s)
        return explain_restore("правило", std::move(s).take_error());
    return Applied{};
}

// The deleted category with its old ids. Choices and parties given another category
// since keep it; a proposal whose id is present again is skipped.
Result<Applied> write(Connection& db, const edit::RestoreCategory& e) {
    const records::DeletedCategory& c = e.category;
    // An unreadable kind stops the restore before anything is written.
    KRV_TRY(::korvelin::category::CategoryKind kind, ::korvelin::category::parse_kind(c.kind));
    // The category row goes in first because the rows below refer to its id. A name taken since
    // the deletion makes this insert fail.
    if (Status s = db.execute("INSERT INTO category(id, name, kind, position) VALUES (?, ?, ?, ?)", c.id, c.name,
                              ::korvelin::category::kind_text(kind), c.position);
        !s)
        return explain_restore("категорию", std::move(s).take_error());
    for (const auto& [rule, pattern] : c.rules) {
        // Unlike the choices and proposals below, a rule that cannot be put back fails the whole
        // restore.
        if (Status s = db.execute("INSERT INTO category_rule(id, category, pattern) VALUES (?, ?, ?)", rule, c.id,
                                  pattern);
            !s)
            return explain_restore("правило", std::move(s).take_error());
    }
    // A choice made for the same (account, fp) since the deletion wins, and the conflict is not an
    // error.
    for (const records::ManualChoice& op : c.ops)
        KRV_CHECK(db.execute("INSERT INTO op_category(account, fp, category) VALUES (?, ?, ?) "
                             "ON CONFLICT(account, fp) DO NOTHING",
                             op.account, op.fp, c.id));
    // A party deleted in the meantime matches no row and is passed over silently.
    for (std::int64_t party : c.parties)
        KRV_CHECK(db.execute("UPDATE party SET category = ? WHERE id = ? AND category IS NULL", c.id, party));
    // OR IGNORE covers a taken id, but SQLite does not extend it to foreign keys: a broken
    // reference still fails the restore.
    for (const records::ProposalRow& p : c.proposals)
        KRV_CHECK(db.execute("INSERT OR IGNORE INTO proposal(id, created, category, pattern, account, fp, note, status) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                             p.id, p.created, c.id, p.pattern, p.account, p.fp, p.note, p.status));
    return Applied{};
}

}  // namespace korvelin::store::undo
