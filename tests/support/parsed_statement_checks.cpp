/*
 * Compares what a parser read with what a fixture expects, after observed has brought each parsed
 * operation into the form the expectations are written in. It also picks a parser the way the
 * format table does, and checks the messages given for damaged layouts. Failures are reported to
 * GoogleTest; a fatal one ends only the helper it occurs in, so the calling test goes on.
 */
#include "support/parsed_statement_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "parsers/format.hpp"

namespace korvelin::testing {

// The values are given by position, so their order must follow the fields of ExpectedOperation.
// Amounts are compared as text: "499" would not match "499.00".
ExpectedOperation observed(const statement::ParsedOperation& op) {
    return {op.date,
            op.book_date,
            op.time.as_optional(),
            op.amount.to_string(),
            op.description,
            op.card.as_optional(),
            op.kind,
            op.doc_id.as_optional(),
            op.op_amount ? std::optional<std::string>(op.op_amount->to_string()) : std::nullopt,
            op.op_currency.as_optional()};
}

void expect_operations(const std::vector<ExpectedOperation>& actual, const std::vector<ExpectedOperation>& expected) {
    // Fatal, because the loop below indexes both lists by the expected size.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ExpectedOperation& a = actual[i];
        const ExpectedOperation& e = expected[i];
        // Names the operation in each failure of this round, as the checks themselves show only
        // the differing values.
        SCOPED_TRACE("operation " + std::to_string(i) + ": " + e.description);
        EXPECT_EQ(a.date, e.date);
        EXPECT_EQ(a.book_date, e.book_date);
        EXPECT_EQ(a.time, e.time);
        EXPECT_EQ(a.amount, e.amount);
        EXPECT_EQ(a.description, e.description);
        EXPECT_EQ(a.card, e.card);
        EXPECT_EQ(a.kind, e.kind);
        EXPECT_EQ(a.doc_id, e.doc_id);
        EXPECT_EQ(a.op_amount, e.op_amount);
        EXPECT_EQ(a.op_currency, e.op_currency);
    }
}

void expect_operations(const statement::Statement& statement, const std::vector<ExpectedOperation>& expected) {
    std::vector<ExpectedOperation> actual;
    for (const statement::ParsedOperation& op : statement.operations) actual.push_back(observed(op));
    expect_operations(actual, expected);
}

// The first row whose detector accepts the lines decides, so this also tests the table's order: a
// broader detector placed before the expected one fails the test even if its parser would succeed.
std::optional<statement::Statement> parse_through_table(const Layout& layout, bool (*detect)(parsers::Lines)) {
    const auto lines = layout_lines(layout);
    for (const parsers::StatementFormat& format : parsers::format_table()) {
        if (!format.detect(lines)) continue;
        // Rows are told apart by the address of their detector function, so pass the very function
        // the table holds.
        if (format.detect != detect) {
            ADD_FAILURE() << "an earlier row of the format table takes the fixture";
            return std::nullopt;
        }
        auto parsed = format.parse(lines);
        if (!parsed) {
            ADD_FAILURE() << parsed.error();
            return std::nullopt;
        }
        return std::move(*parsed);
    }
    ADD_FAILURE() << "no row of the format table takes the fixture";
    return std::nullopt;
}

void expect_each_error(const Layout& base, const std::vector<Mutation>& mutations,
                       Result<statement::Statement> (*parse)(parsers::Lines)) {
    for (const Mutation& m : mutations) {
        Layout l = base;
        m.apply(l);
        auto st = parse(layout_lines(l));
        // Fatal, since a successful result has no error to compare: the first mutation that parses
        // ends the loop and later ones are not tried. A wrong message is only noted, and the loop
        // goes on.
        ASSERT_FALSE(st) << m.name;
        EXPECT_EQ(st.error(), m.message) << m.name;
    }
}

// The match is exact, and the first of several cells at one place is taken. With none there is
// nothing to refer to, so after reporting the failure it throws, which ends the test.
Cell& cell_at(Layout& layout, unsigned page, double x, double top) {
    auto it = std::find_if(layout.begin(), layout.end(),
                           [&](const Cell& c) { return c.page == page && c.x == x && c.top == top; });
    if (it == layout.end()) {
        ADD_FAILURE() << "no cell at page " << page << ", x " << x << ", top " << top;
        throw std::runtime_error("no such cell in the fixture");
    }
    return *it;
}

}  // namespace korvelin::testing
