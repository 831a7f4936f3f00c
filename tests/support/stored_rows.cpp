/*
 * Inserts statement and operation rows by plain SQL. A statement comes first; the id it returns
 * ties operations to it, and they copy account, contract and currency from its row. Counters that
 * live as long as the process keep the made-up digests and fingerprints distinct.
 */
#include "support/stored_rows.hpp"

#include <fmt/format.h>

#include "notation/day.hpp"
#include "support/must.hpp"

namespace korvelin::testing {

std::int64_t store_statement(store::Connection& db, const StoredStatement& s) {
    static int made = 0;
    must(db.execute("INSERT INTO statement(account, contract, currency, period_from, covered_to, opening, closing, "
                    "file_sha256, imported_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2024-01-01T00:00:00')",
                    s.account, s.contract, s.currency, notation::day_text(s.from), notation::day_text(s.to), s.opening,
                    s.closing, ::fmt::format("stored-statement-{}", ++made)));
    return db.last_insert_rowid();
}

void store_operation(store::Connection& db, std::int64_t statement_id, const StoredOp& op) {
    static int made = 0;
    // With an unknown id the SELECT yields no row and the INSERT succeeds without storing
    // anything, hence the check of changes() below.
    must(db.execute("INSERT INTO operation(statement_id, account, contract, currency, book_date, date, amount, kind, "
                    "description, fp) SELECT id, account, contract, currency, ?, ?, ?, ?, ?, ? FROM statement WHERE id = ?",
                    notation::day_text(op.book_date.value_or(op.date)), notation::day_text(op.date), op.kopecks, op.kind,
                    ::fmt::format("операция {}", made + 1), ::fmt::format("stored-fp-{}", made + 1), statement_id));
    // Raised after the call, so description and fp carry the same number.
    ++made;
    if (db.changes() != 1) throw std::runtime_error(::fmt::format("нет выписки {}", statement_id));
}

}  // namespace korvelin::testing
