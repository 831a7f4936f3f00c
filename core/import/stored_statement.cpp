/*
 * Turns a statement's row and its operation rows back into one record, and writes the outcome of a
 * later check to the same row. Balances and amounts lie in the database as whole kopecks and in
 * the record as Decimal, so both directions convert on the way. Reading gives a whole record or a
 * failure: one day that does not parse fails it all.
 */
#include "import/stored_statement.hpp"

#include "notation/day.hpp"
#include "statement/kopecks.hpp"
#include "store/query.hpp"

namespace korvelin::import {
namespace {

std::optional<Decimal> kopecks_of(const std::optional<std::int64_t>& kopecks) {
    return kopecks ? std::optional<Decimal>(Decimal::from_kopecks(*kopecks)) : std::nullopt;
}

// No amount is a success holding none; only an amount that to_kopecks refuses is a failure.
Result<std::optional<std::int64_t>> kopecks_or_none(const std::optional<Decimal>& amount) {
    if (!amount) return std::optional<std::int64_t>();
    KRV_TRY(const std::int64_t kopecks, statement::to_kopecks(*amount));
    return std::optional<std::int64_t>(kopecks);
}

}  // namespace

Result<statement::Statement> stored_statement(store::Connection& db, std::int64_t id) {
    KRV_TRY(const auto rows,
            (store::query_rows<std::string, std::string, std::string, std::string, std::optional<std::string>,
                               std::string, std::optional<std::int64_t>, std::optional<std::int64_t>,
                               std::optional<std::string>>(
                db,
                "SELECT contract, currency, period_from, covered_to, created, level, opening, closing, note "
                "FROM statement WHERE id = ?",
                id)));
    if (rows.empty()) return fail("выписки нет");
    const auto& [contract, currency, from, to, created, level, opening, closing, note] = rows.front();
    statement::Statement st;
    st.contract = contract;
    st.currency = currency;
    KRV_TRY(st.period_from, notation::parse_day(from));
    // The record's period ends at the row's covered_to, the same day that bounds the operations
    // below.
    KRV_TRY(st.period_to, notation::parse_day(to));
    if (created) {
        KRV_TRY(const Day made, notation::parse_day(*created));
        st.created = made;
    }
    // A level text that level_named does not know counts as none, so its closing is also taken as
    // printed just below.
    st.level = statement::level_named(level).value_or(statement::Level::none);
    st.opening = kopecks_of(opening);
    st.closing = kopecks_of(closing);
    if (st.level == statement::Level::none) st.printed_closing = st.closing;
    st.note = note;
    // Rows are chosen by book_date, both ends included: an operation dated the day before the
    // period but booked on its first day belongs here. The id settles the order within a day.
    KRV_TRY(const auto ops, (store::query_rows<std::string, std::string, std::optional<std::string>, std::int64_t,
                                               std::optional<std::string>, std::string>(
                                db,
                                "SELECT date, book_date, time, amount, doc_id, description FROM operation "
                                "WHERE contract = ? AND book_date BETWEEN ? AND ? ORDER BY book_date, id",
                                contract, from, to)));
    st.operations.reserve(ops.size());
    for (const auto& [date, book_date, time, amount, doc_id, description] : ops) {
        statement::ParsedOperation op;
        KRV_TRY(op.date, notation::parse_day(date));
        KRV_TRY(const Day booked, notation::parse_day(book_date));
        op.book_date = booked;
        op.time = time;
        op.amount = Decimal::from_kopecks(amount);
        op.doc_id = doc_id;
        op.description = description;
        st.operations.push_back(std::move(op));
    }
    return st;
}

// Both balances are converted before the UPDATE, so one that fails leaves the row as it was. The
// operations of `st` are not written.
Status store_level(store::Connection& db, std::int64_t id, const statement::Statement& st) {
    KRV_TRY(const std::optional<std::int64_t> opening, kopecks_or_none(st.opening));
    KRV_TRY(const std::optional<std::int64_t> closing, kopecks_or_none(st.closing));
    return db.execute("UPDATE statement SET level = ?, opening = ?, closing = ?, note = ? WHERE id = ?",
                      statement::level_name(st.level), opening, closing, st.note, id);
}

}  // namespace korvelin::import
