/*
 * Finds, for each operation of the `file` bank's accounts, the written form of its fields that
 * hashes to the stored fingerprint, then stores the hash of that form with its amounts at two
 * places. The old fingerprint is both the target of the search and the key by which categories and
 * proposals are moved. A failing step returns at once and leaves earlier updates in place, to be
 * undone by the caller's transaction.
 */
#include "store/import/fingerprint_migration.hpp"

#include <optional>
#include <string>
#include <vector>

#include "notation/day.hpp"
#include "statement/bank.hpp"
#include "store/import/fingerprint.hpp"
#include "store/query.hpp"

namespace korvelin::store::import {
namespace {

// The forms a file may have written kopecks in: whole units, tenths, kopecks. Only the
// forms that hold the value exactly.
std::vector<Decimal> written_forms(std::int64_t kopecks) {
    std::vector<Decimal> forms;
    const Decimal exact = Decimal::from_kopecks(kopecks);
    // -25000 kopecks give -250, -250.0 and -250.00; -25050 gives only -250.5 and -250.50, since
    // rounding to whole units changes the value.
    for (const std::uint32_t places : {0u, 1u}) {
        const Decimal form = exact.round_dp(places);
        if (form == exact) {
            // The places show in the hashed text, so an equal value still has to carry exactly the
            // number tried.
            if (Result<Decimal> at = form.rescale(places)) forms.push_back(*at);
        }
    }
    forms.push_back(exact);
    return forms;
}

struct StoredOperation {
    std::int64_t id = 0;
    std::string account;
    statement::ParsedOperation op;  // amounts at two places
    std::string fp;
};

// The fingerprint at two places of the form of `row` that reproduces its stored one; none
// when no form does.
std::optional<std::string> at_two_places(const StoredOperation& row, const std::optional<std::int64_t>& op_kopecks,
                                         std::int64_t kopecks) {
    std::vector<std::optional<Day>> book_days{row.op.book_date};
    // The column holds a day even where the hashed operation had no booking date, so its absence
    // is tried too.
    if (row.op.book_date) book_days.push_back(std::nullopt);
    std::vector<std::optional<std::string>> times{row.op.time.as_optional()};
    if (row.op.time) times.push_back(std::nullopt);
    std::vector<std::optional<Decimal>> op_forms;
    if (op_kopecks) {
        for (const Decimal& form : written_forms(*op_kopecks)) op_forms.emplace_back(form);
    } else {
        // One empty entry lets the loops below run once for a row without an operation amount.
        op_forms.emplace_back();
    }
    statement::ParsedOperation tried = row.op;
    // At most 3 * 3 * 2 * 2 = 36 hashes a row; the first match ends the search.
    for (const Decimal& amount : written_forms(kopecks)) {
        for (const std::optional<Decimal>& op_amount : op_forms) {
            for (const std::optional<Day>& book : book_days) {
                for (const std::optional<std::string>& time : times) {
                    tried.amount = amount;
                    tried.op_amount = op_amount;
                    tried.book_date = book;
                    tried.time = time;
                    if (fingerprint(tried) != row.fp) continue;
                    // Only the amounts go back to two places. Booking date and time stay as they
                    // matched: a hash made of -250 without a time becomes that of -250.00, still
                    // without a time.
                    tried.amount = row.op.amount;
                    tried.op_amount = row.op.op_amount;
                    return fingerprint(tried);
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace

Result<FingerprintsRewritten> fingerprints_at_kopecks(Connection& db) {
    using Row = std::tuple<std::int64_t, std::string, std::string, std::string, std::optional<std::string>,
                           std::int64_t, std::optional<std::int64_t>, std::optional<std::string>,
                           std::optional<std::string>, std::string, std::string>;
    // Read whole before the loop, which updates the same table.
    KRV_TRY(const std::vector<Row> rows,
            (query_rows<std::int64_t, std::string, std::string, std::string, std::optional<std::string>, std::int64_t,
                        std::optional<std::int64_t>, std::optional<std::string>, std::optional<std::string>,
                        std::string, std::string>(
                db,
                "SELECT o.id, o.account, o.date, o.book_date, o.time, o.amount, o.op_amount, o.op_currency, "
                "o.doc_id, o.description, o.fp FROM operation o JOIN account a ON a.folder = o.account "
                "WHERE a.bank = ? ORDER BY o.id",
                statement::bank_id::file)));
    FingerprintsRewritten out;
    for (const auto& [id, account, date, book_date, time, amount, op_amount, op_currency, doc_id, description, fp] :
         rows) {
        StoredOperation row{id, account, {}, fp};
        KRV_TRY(row.op.date, notation::parse_day(date));
        KRV_TRY(const Day booked, notation::parse_day(book_date));
        row.op.book_date = booked;
        row.op.time = time;
        row.op.amount = Decimal::from_kopecks(amount);
        if (op_amount) row.op.op_amount = Decimal::from_kopecks(*op_amount);
        row.op.op_currency = op_currency;
        row.op.doc_id = doc_id;
        row.op.description = description;
        const std::optional<std::string> now = at_two_places(row, op_amount, amount);
        // The row keeps its old fingerprint, so marks keyed by it still find it.
        if (!now) {
            ++out.kept;
            continue;
        }
        // Already at two places, so neither counter moves; a second run brings the rewritten rows
        // here and changes nothing.
        if (*now == fp) continue;
        KRV_CHECK(db.execute("UPDATE operation SET fp = ? WHERE id = ?", *now, id));
        // What the user said of the operation follows it; a mark the new fingerprint has
        // already stays as it is.
        KRV_CHECK(db.execute("UPDATE OR IGNORE op_category SET fp = ?1 WHERE account = ?2 AND fp = ?3", *now, account, fp));
        // Keyed by account and fingerprint, not by row: of two identical operations the first
        // moves the proposals and the second finds none left.
        KRV_CHECK(db.execute("UPDATE proposal SET fp = ?1 WHERE account = ?2 AND fp = ?3", *now, account, fp));
        ++out.rewritten;
    }
    return out;
}

}  // namespace korvelin::store::import
