#pragma once
// Checks shared by the bank parser tests: a table of expected operations, and a table
// of broken fixtures each reaching one error text.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "parsers/recognize.hpp"
#include "statement/op_kind.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

struct ExpectedOperation {
    Day date;
    std::optional<Day> book_date = std::nullopt;
    std::optional<std::string> time = std::nullopt;
    std::string amount = {};  // plain decimal text, "-1140.50"
    std::string description = {};
    std::optional<std::string> card = std::nullopt;
    std::optional<statement::OpKind> kind = std::nullopt;
    std::optional<std::string> doc_id = std::nullopt;
    std::optional<std::string> op_amount = std::nullopt;
    std::optional<std::string> op_currency = std::nullopt;
};

// An operation's fields in the form the tables are written in.
ExpectedOperation observed(const statement::ParsedOperation& op);

// Every field of every operation, in order; failures name the row.
void expect_operations(const std::vector<ExpectedOperation>& actual, const std::vector<ExpectedOperation>& expected);
void expect_operations(const statement::Statement& statement, const std::vector<ExpectedOperation>& expected);

// The fixture read through the format table, which must pick `detect`'s row; the
// test fails (and nothing is returned) when it does not or the parse fails.
std::optional<statement::Statement> parse_through_table(const Layout& layout, bool (*detect)(parsers::Lines));

struct Mutation {
    std::string name;
    std::function<void(Layout&)> apply;
    std::string message;
};

// Each mutation applied alone to the base fixture makes `parse` fail with its message.
void expect_each_error(const Layout& base, const std::vector<Mutation>& mutations,
                       Result<statement::Statement> (*parse)(parsers::Lines));

// The cell at a position of the layout (asserts it exists).
Cell& cell_at(Layout& layout, unsigned page, double x, double top);

}  // namespace korvelin::testing
