#pragma once
// The operations feed: the classified operations of a period, filtered by the query and
// the search box, newest first, cut to one page, each with the other leg of its own
// transfer or conversion, and rouble totals over everything that matched.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "records/ops_page.hpp"
#include "records/ops_query.hpp"
#include "view/anon.hpp"
#include "view/cancel_set.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::view::operations {

// Reads the book and, for the period report, the connection; writes nothing.
// A date that does not read fails with "не дата {text}: {reason}", `start` first.
Result<records::OpsPage> build(store::Connection& db, const ledger::Book& book, const records::OpsQuery& query,
                               Display display = Display::plain);

// What `build` reads of the book alone for `query` and keeps in its memo (the whole
// classification, the cancel set, the span the query reads), worked out ahead, without
// the connection: nothing when the query's days leave some operation out, for a period
// of its own classifies only its own. A date that does not read is left for `build`.
void work_out_ahead(const ledger::Book& book, const records::OpsQuery& query);

// Every operation the query selects, past any page's limit, oldest first (by booking day,
// then id), each as its row in the feed shown as `display` shows it but without its title
// (a table of them shows the statement's text): `visit` takes each row as it is made,
// with the number of rows there are, so that no list of them is kept.
// Gives the number of rows; the feed's own failures and the first of `visit` end it.
using RowVisit = std::function<Status(const records::OpRow& row, std::uint64_t rows)>;
Result<std::uint64_t> each_row(store::Connection& db, const ledger::Book& book, const records::OpsQuery& query,
                               Display display, const RowVisit& visit);

// The same in two steps: the operations chosen, which is all that reads the connection
// (and so all that needs the book's lock), then their rows made and visited, from the
// book alone, once the lock is let go. The choice points into `book`, which must outlive it.
struct Chosen;
Result<std::shared_ptr<const Chosen>> choose_rows(store::Connection& db, const ledger::Book& book,
                                                  const records::OpsQuery& query);
Result<std::uint64_t> each_row(const Chosen& chosen, const ledger::Book& book, Display display, const RowVisit& visit);

// The operations of `in` that have a partner, by id, as stored: pairing is mutual, so
// every partner found among them is there.
std::unordered_map<std::int64_t, const ledger::LedgerOp*> paired_by_id(const ledger::classified::In& in);
// "cancel" for a cancelled operation, "refund" for money back on a spending, else none.
std::optional<records::OpMark> refund_kind(const ledger::LedgerOp& op, const CancelSet& cancelled);
// "Конвертация из|в {account name}" for a conversion row without its other leg.
std::optional<std::string> conversion_title(const records::OpRow& row);

}  // namespace korvelin::view::operations
