#include "support/parsed_statement_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace korvelin::testing {

void expect_operations(const parsers::Statement& statement, const std::vector<ExpectedOperation>& expected) {
    ASSERT_EQ(statement.operations.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const parsers::ParsedOperation& op = statement.operations[i];
        const ExpectedOperation& e = expected[i];
        SCOPED_TRACE("operation " + std::to_string(i) + ": " + e.description);
        EXPECT_EQ(op.date, e.date);
        EXPECT_EQ(op.book_date, e.book_date);
        EXPECT_EQ(op.time, e.time);
        EXPECT_EQ(op.amount.to_string(), e.amount);
        EXPECT_EQ(op.description, e.description);
        EXPECT_EQ(op.card, e.card);
        EXPECT_EQ(op.kind, e.kind);
        EXPECT_EQ(op.doc_id, e.doc_id);
        EXPECT_EQ(op.op_amount ? std::optional<std::string>(op.op_amount->to_string()) : std::nullopt, e.op_amount);
        EXPECT_EQ(op.op_currency, e.op_currency);
    }
}

void expect_each_error(const Layout& base, const std::vector<Mutation>& mutations,
                       Result<parsers::Statement> (*parse)(parsers::Lines)) {
    for (const Mutation& m : mutations) {
        Layout l = base;
        m.apply(l);
        auto st = parse(layout_lines(l));
        ASSERT_FALSE(st) << m.name;
        EXPECT_EQ(st.error(), m.message) << m.name;
    }
}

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
