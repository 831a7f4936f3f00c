/*
 * Turns a party into an untracked account or back, and builds the edit that undoes it. Both entry
 * points read the party's row before their first write, because the UPDATE overwrites the flag and
 * bank that the inverse has to carry. A label with no party gets a new row, and its inverse
 * deletes that party; an existing party is put back through `set_untracked`. A refusal can come
 * after a write has run, so the caller must roll its transaction back on an error.
 */
#include "store/untracked.hpp"

#include <string>

#include "base/unicode.hpp"
#include "store/mark.hpp"
#include "store/query.hpp"

namespace korvelin::store::untracked {
namespace {

namespace edit = records::edit;

struct PartyState {
    std::int64_t id = 0;
    bool owner = false;
    bool untracked = false;
    std::string bank;  // "" when none
};

// The owner flag is not read here and stays false in the result; only `party_by_id` can tell
// whether the party is the owner.
Result<std::optional<PartyState>> party_by_label(Connection& db, std::string_view label) {
    KRV_TRY(auto rows, (query_rows<std::int64_t, bool, std::string>(
                           db, "SELECT id, untracked, COALESCE(bank, '') FROM party WHERE label = ?", label)));
    if (rows.empty()) return std::optional<PartyState>();
    auto& [id, untracked, bank] = rows.front();
    return std::optional<PartyState>(PartyState{id, false, untracked, std::move(bank)});
}

Result<std::optional<PartyState>> party_by_id(Connection& db, std::int64_t id) {
    KRV_TRY(auto rows, (query_rows<bool, bool, std::string>(
                           db, "SELECT owner, untracked, COALESCE(bank, '') FROM party WHERE id = ?", id)));
    if (rows.empty()) return std::optional<PartyState>();
    auto& [owner, untracked, bank] = rows.front();
    return std::optional<PartyState>(PartyState{id, owner, untracked, std::move(bank)});
}

records::Edit restore(const PartyState& before, std::optional<std::int64_t> drop_alias) {
    return records::Edit{edit::SetUntracked{before.id, before.untracked, before.bank, drop_alias}};
}

}  // namespace

Result<records::Edit> mark_untracked(Connection& db, std::string_view label, std::string_view bank,
                                     std::string_view pattern) {
    KRV_TRY(mark::Checked checked, mark::check_label(db, label, pattern));
    const std::string_view trimmed_bank = unicode::trim(bank);
    KRV_TRY(std::optional<PartyState> before, party_by_label(db, checked.label));
    std::int64_t party = 0;
    if (before) {
        party = before->id;
        // NULLIF stores an empty bank as NULL, and the readers above turn NULL back into "", so a
        // missing bank survives the trip through the inverse.
        KRV_CHECK(db.execute("UPDATE party SET untracked = 1, bank = NULLIF(?, '') WHERE id = ?", trimmed_bank, party));
    } else {
        KRV_CHECK(db.execute("INSERT INTO party(label, untracked, bank) VALUES (?, 1, NULLIF(?, ''))", checked.label,
                             trimmed_bank));
        party = db.last_insert_rowid();
    }
    KRV_TRY(bool exists, mark::alias_exists(db, party, checked.pattern));
    if (exists) {
        if (!before) return records::Edit{edit::DeleteParty{party}};
        if (before->untracked) return fail("это правило у счёта уже есть");
        // An ordinary party that had the pattern from a mark: only the flag changed.
        return restore(*before, std::nullopt);
    }
    KRV_CHECK(db.execute("INSERT INTO alias(pattern, party) VALUES (?, ?)", checked.pattern, party));
    if (!before) return records::Edit{edit::DeleteParty{party}};
    // The row id must be taken right after the alias INSERT: another insert on this connection
    // would replace it, and undoing would then drop the wrong alias.
    return restore(*before, db.last_insert_rowid());
}

Result<records::Edit> set_untracked(Connection& db, std::int64_t party, bool untracked, std::string_view bank,
                                    std::optional<std::int64_t> drop_alias) {
    KRV_TRY(std::optional<PartyState> before, party_by_id(db, party));
    if (!before) return fail("стороны нет в справочнике");
    // Only setting the flag is refused for the owner; clearing it goes through.
    if (untracked && before->owner) return fail("владелец — не счёт: его переводы и так свои");
    KRV_CHECK(db.execute("UPDATE party SET untracked = ?, bank = NULLIF(?, '') WHERE id = ?", untracked,
                         unicode::trim(bank), party));
    // An alias of another party stays where it is.
    if (drop_alias) KRV_CHECK(db.execute("DELETE FROM alias WHERE id = ? AND party = ?", *drop_alias, party));
    return restore(*before, std::nullopt);
}

}  // namespace korvelin::store::untracked
