/*
 * Writes and deletes the balance an account has on a day, one row for each account and day, with
 * the amount in kopecks. set_snapshot serves hand entry and statements alike, and the note tells
 * the two apart: a row with kStatementBalanceNote came from a statement and may be replaced by the
 * next one, any other row is left to the user.
 */
#include "store/records.hpp"

#include <fmt/format.h>

#include "base/unicode.hpp"
#include "notation/day.hpp"
#include "statement/kopecks.hpp"
#include "store/query.hpp"
#include "store/registry_lookup.hpp"
#include "store/write_lock.hpp"

namespace korvelin::store::records {

namespace {

// Every answer about the account's balances carries its notes.
constexpr std::size_t kMaxNoteChars = 2000;

// A longer note the day's balance already holds is kept, so its amount can still change.
Status note_fits(Connection& db, std::string_view account, std::string_view day, std::string_view note) {
    // Characters are counted, not bytes, so a Cyrillic note gets the same 2000 as a Latin one.
    if (unicode::char_count(note) <= kMaxNoteChars) return {};
    KRV_TRY(bool stored, query_flag(db, "SELECT EXISTS(SELECT 1 FROM snapshot WHERE account = ? AND day = ? AND note = ?)",
                                    account, day, note));
    if (stored) return {};
    return fail(::fmt::format("заметка длиннее {} знаков", kMaxNoteChars));
}

}  // namespace

Status set_snapshot(Connection& db, std::string_view account, Day day, const Decimal& amount, std::string_view note) {
    KRV_CHECK(registry::account_known(db, account));
    KRV_TRY(std::int64_t kopecks, statement::to_kopecks(amount));
    KRV_CHECK(note_fits(db, account, notation::day_text(day), note));
    // A second balance for the same day replaces both amount and note, so an empty `note` clears
    // the stored one.
    return db.execute(
        "INSERT INTO snapshot(account, day, amount, note) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(account, day) DO UPDATE SET amount = excluded.amount, note = excluded.note",
        account, notation::day_text(day), kopecks, note);
}

Status delete_snapshot(Connection& db, std::string_view account, Day day) {
    KRV_CHECK(registry::account_known(db, account));
    const std::string day_text = notation::day_text(day);
    KRV_CHECK(db.execute("DELETE FROM snapshot WHERE account = ? AND day = ?", account, day_text));
    // A DELETE that matches nothing succeeds in SQLite; the change count is what reveals that
    // there was no such balance.
    if (db.changes() == 0) return fail(::fmt::format("нет остатка {} на {}", account, day_text));
    return {};
}

Result<std::optional<Day>> snapshot_from_statement(Connection& db, std::string_view account, std::string_view contract,
                                                   Day balance_day, std::optional<Day> created,
                                                   const Decimal& balance) {
    // The checks and the write run under one lock, so a balance entered by hand cannot slip in
    // between and be overwritten.
    return under_write_lock(db, [&]() -> Result<std::optional<Day>> {
        KRV_TRY(bool other_contract,
                query_flag(db, "SELECT EXISTS(SELECT 1 FROM statement WHERE account = ? AND contract <> ?)", account,
                           contract));
        Day day = balance_day;
        if (!created || balance_day < *created) {
            day = day::add_days(balance_day, -1);
            if (!day.ok()) return fail("дата остатка вне диапазона");
        }
        // COALESCE makes a NULL note count as entered by hand; a bare comparison with NULL is not
        // true, and the row would be missed.
        KRV_TRY(bool hand_entered,
                query_flag(db,
                           "SELECT EXISTS(SELECT 1 FROM snapshot WHERE account = ? AND day = ? "
                           "AND COALESCE(note, '') <> ?)",
                           account, notation::day_text(day), kStatementBalanceNote));
        // None means the balance was deliberately not stored, which is no failure: the account has
        // a statement of another contract, or the day is already filled by hand.
        if (other_contract || hand_entered) return std::optional<Day>();
        KRV_CHECK(set_snapshot(db, account, day, balance, kStatementBalanceNote));
        return std::optional<Day>(day);
    });
}

}  // namespace korvelin::store::records
