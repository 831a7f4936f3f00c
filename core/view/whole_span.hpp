#pragma once
// The feed over all dates, kept with the book: every operation the feed may show, in the
// order it shows them, each with what its filters, its search and its totals read (its
// group, its category, the leg it is shown with, its rouble value, its search text)
// worked out once, so that a query whose period holds the whole book only filters and
// pages. The search texts are folded once, on the first search. Both are kept in the
// book's memo and go with the book on any write.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "ledger/book.hpp"
#include "records/ops_query.hpp"
#include "view/page_totals.hpp"

namespace korvelin::view::operations {

// An operation the query selects: its book position and that of the leg it is shown
// with, + 1 (0 for none).
struct SpanMatch {
    std::uint32_t at = 0;
    std::uint32_t partner = 0;
};

// What a query over the whole span selects: the first `limit` matches in the feed's
// order, then the rest of the last one's day (which the page's day sums take in), with
// the number of matches and their totals.
struct SpanSelection {
    std::vector<SpanMatch> shown;
    std::uint64_t total = 0;
    OpsTotalsSums sums;
};

// Builds the kept span ahead of the first feed over all dates, which then only filters
// and pages; such a feed asked meanwhile waits for it.
void build_span_ahead(const ledger::Book& book);
// The span `query` reads and its search texts, built ahead and kept as select_whole_span
// keeps them; the caller has checked that the query's period holds every operation.
void span_ahead(const ledger::Book& book, const records::OpsQuery& query);

// The selection of `query` over the whole book, as the feed over the classified whole
// book selects it: the same operations in the same order with the same totals. A query
// of one account reads a span of that account's operations alone (kept too) until the
// whole span is kept. None when the kept form cannot stand for the book (a rouble value
// past 64 bits of kopecks), where the feed selects afresh. The caller has checked that
// the query's period holds every operation and the statements' coverage.
Result<std::optional<SpanSelection>> select_whole_span(const ledger::Book& book, const records::OpsQuery& query,
                                                       std::size_t limit);

}  // namespace korvelin::view::operations
