/*
 * Rewrites the balances of all stored statements in one UPDATE, chaining the statements of each
 * contract by running sums.
 */
#include "support/printed_balances.hpp"

#include <fmt/format.h>

#include "statement/op_kind.hpp"
#include "support/must.hpp"

namespace korvelin::testing {

void print_statement_balances(store::Connection& db, std::int64_t first_opening_kopecks) {
    using statement::OpKind;
    // A contract's first statement has an empty window, so COALESCE leaves ?1 alone as its
    // opening. With ?1 at 1000 and moves of 200 and -50, two statements open at 1000 and 1200 and
    // close at 1200 and 1150. Operations without a kind count as moves.
    const std::string sql = ::fmt::format(
        "WITH moved AS ("
        "  SELECT s.id, s.contract, s.period_from,"
        "    (SELECT COALESCE(SUM(o.amount), 0) FROM operation o WHERE o.statement_id = s.id"
        "       AND COALESCE(o.kind, '') NOT IN ('{}', '{}')) AS moved"
        "  FROM statement s),"
        " chained AS ("
        "  SELECT id, moved, ?1 + COALESCE(SUM(moved) OVER (PARTITION BY contract ORDER BY period_from, id"
        "    ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS opening FROM moved)"
        " UPDATE statement SET opening = (SELECT opening FROM chained c WHERE c.id = statement.id),"
        "   closing = (SELECT opening + moved FROM chained c WHERE c.id = statement.id)",
        statement::op_kind_text(OpKind::sweep_to_deposit), statement::op_kind_text(OpKind::sweep_from_deposit));
    must(db.execute(sql, first_opening_kopecks));
}

}  // namespace korvelin::testing
