/*
 * Carries out one edit of the registry database and hands back the edit that undoes it, where
 * there is one. `apply` opens a transaction and passes the work to `apply_within`, which reads the
 * inverse, writes the change and then checks that the stored data still builds. `std::visit` picks
 * the `read_inverse` and `write` overloads by the kind of edit. A failure at any step returns
 * early, so the uncommitted transaction in `apply` rolls everything back. `apply_within` opens
 * none itself: its caller must hold one, or a failed check leaves the write in place.
 */
#include "store/undo.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

#include "base/unicode.hpp"
#include "category/category.hpp"
#include "registry/alias.hpp"
#include "registry/registry.hpp"
#include "store/category.hpp"
#include "store/category_edits.hpp"
#include "store/query.hpp"
#include "store/registry.hpp"
#include "store/registry_lookup.hpp"
#include "store/undo_marks.hpp"

namespace korvelin::store::undo {
namespace {

namespace edit = records::edit;
using records::Edit;

// What the write step leaves for the result.
using Written = Applied;

// Must directly follow the UPDATE or DELETE it judges, because `changes()` reports only the latest
// write. SQLite counts matched rows, so setting a value a row already has still passes; zero means
// that no row matched.
Status must_change(Connection& db, std::string_view what) {
    if (db.changes() == 0) return fail(::fmt::format("{} нет в справочнике", what));
    return {};
}

// Reads before writing: the rows a delete takes with it, so that undo can put them back.
Result<std::optional<Edit>> read_inverse(Connection& db, const edit::DeleteAlias& e) {
    using AliasRow = std::vector<std::tuple<std::string, std::optional<std::int64_t>, std::optional<std::string>>>;
    // The extra parentheses and the `AliasRow` name keep the commas of the template arguments from
    // splitting the macro's arguments.
    KRV_TRY(AliasRow rows, (query_rows<std::string, std::optional<std::int64_t>, std::optional<std::string>>(
                               db, "SELECT pattern, party, contract FROM alias WHERE id = ?", e.id)));
    // A missing row is no failure here: the delete that follows matches nothing and `must_change`
    // refuses it.
    if (rows.empty()) return std::optional<Edit>();
    auto& [pattern, party, contract] = rows.front();
    // The id is kept, so the alias comes back as the same row and not as a new one.
    return std::optional<Edit>(Edit{edit::RestoreAlias{e.id, party, contract, pattern}});
}

// A card is found by its tail, so its inverse needs no kind of its own: `SetCard` with the old
// holder inserts the deleted row again.
Result<std::optional<Edit>> read_inverse(Connection& db, const edit::DeleteCard& e) {
    KRV_TRY(auto rows, query_rows<std::string>(db, "SELECT holder FROM card WHERE tail = ?", e.tail));
    if (rows.empty()) return std::optional<Edit>();
    return std::optional<Edit>(Edit{edit::SetCard{e.tail, std::get<0>(rows.front())}});
}

// Taken by every edit without an overload above, since a non-template match is preferred. A new
// kind of edit compiles with this one and has no undo until it gets its own overload or its
// `write` fills `inverse`.
template <class E>
Result<std::optional<Edit>> read_inverse(Connection&, const E&) {
    return std::optional<Edit>();
}

Result<Written> write(Connection& db, const edit::RenameAccount& e) {
    KRV_TRY(std::string name, required_text(e.name, "название"));
    KRV_TRY(auto stored, query_rows<std::string>(db, "SELECT name FROM account WHERE folder = ?", e.folder));
    // The name now stored goes along with the new one. An unknown folder passes nullopt here and
    // is refused only after the UPDATE, by `must_change`.
    KRV_CHECK(registry::name_fits(name, stored.empty() ? std::nullopt
                                                        : std::optional<std::string_view>(std::get<0>(stored.front()))));
    KRV_CHECK(registry::name_taken(db, name, true));
    KRV_CHECK(db.execute("UPDATE account SET name = ? WHERE folder = ?", name, e.folder));
    KRV_CHECK(must_change(db, e.folder));
    return Written{};
}

// The balance check before archiving is the command's, on the ledger book.
Result<Written> write(Connection& db, const edit::SetArchived& e) {
    KRV_CHECK(db.execute("UPDATE account SET archived = ? WHERE folder = ?", e.archived, e.folder));
    KRV_CHECK(must_change(db, e.folder));
    return Written{};
}

// Without a folder the edit creates an account for the contract; with one it attaches the contract
// to that account and ignores the name and bank.
Result<Written> write(Connection& db, const edit::AddContract& e) {
    KRV_TRY(std::string number, required_text(e.number, "номер"));
    if (!e.folder) KRV_CHECK(registry::name_taken(db, unicode::trim(e.name), true));
    KRV_TRY(auto holder, registry::contract_account(db, number));
    if (holder) return fail(::fmt::format("договор уже в справочнике: счёт {}", *holder));
    std::string folder;
    if (!e.folder) {
        KRV_TRY(std::string name, required_text(e.name, "название"));
        KRV_CHECK(registry::name_fits(name));
        KRV_TRY(folder, registry::new_account_folder(db, e.bank, name));
        KRV_CHECK(registry::upsert_account(db, folder, e.bank, name, number, false));
    } else {
        folder = *e.folder;
        // A contract brings an archived account back.
        KRV_CHECK(db.execute("UPDATE account SET archived = 0 WHERE folder = ?", folder));
        // An account that was not archived still counts as matched, so only an unknown folder
        // fails.
        KRV_CHECK(must_change(db, folder));
    }
    KRV_CHECK(db.execute("INSERT INTO contract(number, account) VALUES (?, ?)", number, folder));
    // The folder is returned because a newly created one is not known to the caller beforehand.
    return Written{folder, std::nullopt};
}

Result<Written> write(Connection& db, const edit::AddParty& e) {
    KRV_TRY(std::string label, required_text(e.label, "метка"));
    KRV_CHECK(registry::label_fits(db, label));
    KRV_CHECK(registry::name_taken(db, label, false));
    KRV_TRY(auto incoming, parse_incoming(e.incoming));
    if (Status s = db.execute("INSERT INTO party(label, incoming) VALUES (?, ?)", label, incoming); !s)
        return explain_label_unique(std::move(s).take_error());
    return Written{};
}

Result<Written> write(Connection& db, const edit::UpdateParty& e) {
    KRV_TRY(std::string label, required_text(e.label, "метка"));
    KRV_CHECK(registry::label_fits(db, label));
    KRV_CHECK(registry::name_taken(db, label, false));
    // Read before the UPDATE, which overwrites the label that the cards are matched by below.
    KRV_TRY(auto old_label, registry::party_label(db, e.id));
    if (!old_label) return fail("стороны нет в справочнике");
    KRV_TRY(auto incoming, parse_incoming(e.incoming));
    // The owner's `incoming` is stored as NULL whatever was asked, though an unknown word has
    // already been refused by `parse_incoming`.
    if (Status s = db.execute(
            "UPDATE party SET label = ?, incoming = CASE WHEN owner = 1 THEN NULL ELSE ? END WHERE id = ?", label,
            incoming, e.id);
        !s)
        return explain_label_unique(std::move(s).take_error());
    // Cards name their holder by label text, so they are renamed in the same transaction. A party
    // without cards matches no rows, which is fine.
    KRV_CHECK(db.execute("UPDATE card SET holder = ? WHERE holder = ?", label, *old_label));
    return Written{};
}

Result<Written> write(Connection& db, const edit::DeleteParty& e) {
    KRV_TRY(auto owner, registry::party_owner(db, e.id));
    // Two different tests: an empty optional means no such party, while the value inside tells
    // whether it is the owner.
    if (!owner) return fail("стороны нет в справочнике");
    if (*owner) return fail("владельца удалить нельзя");
    KRV_CHECK(db.execute("DELETE FROM party WHERE id = ?", e.id));
    return Written{};
}

Result<Written> write(Connection& db, const edit::AddAlias& e) {
    KRV_TRY(std::string pattern, required_text(e.pattern, "псевдоним"));
    // Saved already (a re-sent edit, a double click): answered as saved, nothing written.
    KRV_TRY(const bool saved, query_flag(db,
                                         "SELECT EXISTS(SELECT 1 FROM alias WHERE pattern = ? AND party IS ? "
                                         "AND contract IS ?)",
                                         pattern, e.party, e.contract));
    // The query compares with IS because party or contract may be NULL, and `= NULL` would never
    // match.
    if (saved) return Written{};
    KRV_CHECK(korvelin::registry::user_pattern_fits(pattern));
    KRV_CHECK(korvelin::registry::refuse_empty_alias(pattern));
    if (Status s = db.execute("INSERT INTO alias(pattern, party, contract) VALUES (?, ?, ?)", pattern, e.party,
                              e.contract);
        !s)
        return explain_alias_check(std::move(s).take_error());
    return Written{};
}

Result<Written> write(Connection& db, const edit::DeleteAlias& e) {
    KRV_CHECK(db.execute("DELETE FROM alias WHERE id = ?", e.id));
    KRV_CHECK(must_change(db, "псевдонима"));
    return Written{};
}

// Counts bytes and accepts ASCII digits only: "0042" passes, "42" and "12a4" do not.
bool four_digits(std::string_view tail) {
    if (tail.size() != 4) return false;
    for (char c : tail)
        if (c < '0' || c > '9') return false;
    return true;
}

// Adds the card or, when the tail is already stored, replaces its holder.
Result<Written> write(Connection& db, const edit::SetCard& e) {
    KRV_TRY(std::string tail, required_text(e.tail, "карта"));
    if (!four_digits(tail)) return fail("карта — последние 4 цифры");
    KRV_TRY(std::string holder, required_text(e.holder, "держатель"));
    KRV_CHECK(db.execute("INSERT INTO card(tail, holder) VALUES (?, ?) "
                         "ON CONFLICT(tail) DO UPDATE SET holder = excluded.holder",
                         tail, holder));
    return Written{};
}

Result<Written> write(Connection& db, const edit::DeleteCard& e) {
    KRV_CHECK(db.execute("DELETE FROM card WHERE tail = ?", e.tail));
    KRV_CHECK(must_change(db, "карты"));
    return Written{};
}

// Inserts under the old id, so restoring the same alias twice breaks the key and is explained as
// already restored.
Result<Written> write(Connection& db, const edit::RestoreAlias& e) {
    if (Status s = db.execute("INSERT INTO alias(id, pattern, party, contract) VALUES (?, ?, ?, ?)", e.id, e.pattern,
                              e.party, e.contract);
        !s)
        return explain_restore("правило", std::move(s).take_error());
    return Written{};
}

// The categories and the registry must still build from what the edit leaves.
Status validate(Connection& db) {
    // Runs on the same connection, so it sees the uncommitted write. What is built is dropped;
    // only a failure matters.
    KRV_CHECK(store::category::load(db));
    KRV_TRY(nlohmann::json tree, registry::list(db));
    if (auto built = korvelin::registry::Registry::from_value(tree); !built) return fail(registry_broken(built.error()));
    return {};
}

}  // namespace

Result<Applied> apply(Connection& db, const Edit& edit) {
    // The inverse is read from stored rows, so the write lock is held from the start.
    KRV_TRY(Transaction tx, Transaction::begin(db, TxBehavior::immediate));
    KRV_TRY(Applied applied, apply_within(db, edit));
    KRV_CHECK(tx.commit());
    return applied;
}

Result<Applied> apply_within(Connection& db, const Edit& edit) {
    // Has to come before the write: after a delete the row to restore is gone.
    KRV_TRY(std::optional<Edit> inverse,
            std::visit([&](const auto& e) { return read_inverse(db, e); }, edit.value));
    KRV_TRY(Written written, std::visit([&](const auto& e) { return write(db, e); }, edit.value));
    // An inverse made by the write itself takes precedence over the one read beforehand.
    if (written.inverse) inverse = std::move(written.inverse);
    KRV_CHECK(validate(db));
    return Applied{std::move(written.folder), std::move(inverse)};
}

Result<std::string> required_text(std::string_view text, std::string_view field) {
    std::string_view trimmed = unicode::typed_name(text);
    if (trimmed.empty()) return fail(::fmt::format("пустое поле: {}", field));
    return std::string(trimmed);
}

// "income" succeeds with an empty optional, which is bound as NULL; "refund" is stored as text.
// Matching is exact, so "Refund" fails.
Result<std::optional<std::string>> parse_incoming(std::string_view text) {
    if (text == "income") return std::optional<std::string>();
    if (text == "refund") return std::optional<std::string>("refund");
    return fail(::fmt::format("неизвестный вид входящих: {}", text));
}

// Replaces only the message, so `fault_of` still recognises the error; other faults pass through
// unchanged.
Error explain_label_unique(Error error) {
    if (fault_of(error) == Fault::unique) error.message = "такая метка уже есть";
    return error;
}

Error explain_alias_check(Error error) {
    if (fault_of(error) == Fault::check) error.message = "псевдоним — либо стороны, либо договора";
    return error;
}

// A foreign key fault means the party or contract the row pointed to no longer exists. Faults not
// listed keep the library's message.
Error explain_restore(std::string_view noun, Error error) {
    switch (fault_of(error)) {
        case Fault::foreign_key:
            error.message = ::fmt::format("{} не вернуть: то, к чему оно относилось, уже удалено", noun);
            break;
        case Fault::unique: error.message = ::fmt::format("{} уже возвращено или занято", noun); break;
        default: break;
    }
    return error;
}

std::string registry_broken(std::string_view message) {
    return ::fmt::format("справочник не собирается: {}", message);
}

}  // namespace korvelin::store::undo
