/*
 * Checks a label and a pattern typed by the user, then stores the pattern as an alias of the party
 * with that label, making the party when there is none. The check cleans both texts first, and the
 * insert uses the cleaned pair it returns. Nothing here opens a transaction: a failed alias insert
 * can follow a successful party insert, so the caller's transaction has to undo both.
 */
#include "store/mark.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

#include "base/unicode.hpp"
#include "registry/alias.hpp"
#include "store/query.hpp"
#include "store/registry_lookup.hpp"

namespace korvelin::store::mark {
namespace {

// Shorter patterns match ordinary words and numbers of unrelated operations.
constexpr std::size_t kMinPatternChars = 3;

// At most one prefix is taken off, so the length check counts what the user wrote after it:
// "re:ab" gives "ab", 2 characters and under the minimum of 3.
std::string_view pattern_body(std::string_view pattern) {
    for (std::string_view prefix : {std::string_view("re:"), std::string_view("phone:")})
        if (pattern.starts_with(prefix)) return pattern.substr(prefix.size());
    return pattern;
}

Result<std::optional<std::string>> owner_label(Connection& db) {
    KRV_TRY(auto rows, query_rows<std::string>(db, "SELECT label FROM party WHERE owner = 1"));
    if (rows.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::get<0>(rows.front()));
}

Result<std::optional<std::int64_t>> party_by_label(Connection& db, std::string_view label) {
    KRV_TRY(auto rows, query_rows<std::int64_t>(db, "SELECT id FROM party WHERE label = ?", label));
    if (rows.empty()) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(std::get<0>(rows.front()));
}

// A mark's pattern is refused as a mark's, not as the directory's alias it becomes.
Status check_pattern(std::string_view pattern) {
    const Result<RegexPtr> compiled = korvelin::registry::compile_user_alias(pattern);
    if (compiled) return {};
    std::string refusal = compiled.error();
    constexpr std::string_view kMarkUnread = "шаблон метки не разобран";
    // Only the opening words are swapped, so the detail after them stays; a refusal with another
    // opening passes unchanged.
    if (refusal.starts_with(korvelin::registry::kAliasUnread))
        refusal.replace(0, korvelin::registry::kAliasUnread.size(), kMarkUnread);
    return fail(std::move(refusal));
}

}  // namespace

Result<Checked> check_label(Connection& db, std::string_view label, std::string_view pattern) {
    Checked checked{std::string(unicode::typed_name(label)), std::string(unicode::trim(pattern))};
    if (checked.label.empty()) return fail("пустая метка");
    if (checked.label.starts_with('<')) return fail("метки в угловых скобках — служебные (<организация>, <ФИО>)");
    KRV_CHECK(registry::label_fits(db, checked.label));
    KRV_CHECK(check_pattern(checked.pattern));
    if (unicode::char_count(pattern_body(checked.pattern)) < kMinPatternChars)
        return fail(::fmt::format("правило короче {} знаков совпадёт со случайными операциями", kMinPatternChars));
    KRV_TRY(auto owner, owner_label(db));
    // The comparison is exact, on the cleaned label; a database with no owner row skips it.
    if (owner && *owner == checked.label) return fail("это метка владельца — его операции и так узнаются");
    KRV_TRY(bool account, query_flag(db, "SELECT EXISTS(SELECT 1 FROM account WHERE name = ?)", checked.label));
    if (account) return fail("так называется свой счёт — выберите другую метку");
    return checked;
}

Result<bool> alias_exists(Connection& db, std::int64_t party, std::string_view pattern) {
    return query_flag(db, "SELECT EXISTS(SELECT 1 FROM alias WHERE party = ? AND pattern = ?)", party, pattern);
}

Result<records::Edit> add_party_alias(Connection& db, std::string_view label, std::string_view pattern) {
    KRV_TRY(Checked checked, check_label(db, label, pattern));
    KRV_TRY(auto existing, party_by_label(db, checked.label));
    std::int64_t party = 0;
    if (existing) {
        party = *existing;
    } else {
        KRV_CHECK(db.execute("INSERT INTO party(label) VALUES (?)", checked.label));
        // Read before the alias insert below, which replaces the connection's last row id with its
        // own.
        party = db.last_insert_rowid();
    }
    // Asked by party, so the same pattern under another label does not count as a duplicate here.
    KRV_TRY(bool exists, alias_exists(db, party, checked.pattern));
    if (exists) return fail("это правило у метки уже есть");
    KRV_CHECK(db.execute("INSERT INTO alias(pattern, party) VALUES (?, ?)", checked.pattern, party));
    // A new party takes its alias with it when deleted.
    if (!existing) return records::Edit{records::edit::DeleteParty{party}};
    // By now the last row id is the alias's, since that insert ran last.
    return records::Edit{records::edit::DeleteAlias{db.last_insert_rowid()}};
}

}  // namespace korvelin::store::mark
