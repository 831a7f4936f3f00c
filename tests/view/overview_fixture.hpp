#pragma once
// What the overview tests build on: statements with stated balances (the balances of an
// account come from its statements' opening balance and the operations after it), and
// the kinds of an overview's warnings in their order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "records/overview.hpp"
#include "statement/statement.hpp"
#include "support/days.hpp"
#include "support/test_ledger.hpp"

namespace korvelin::testing {

inline Decimal dec(std::string_view text) { return Decimal::parse(text).value(); }

inline constexpr const char* kCard = "40817810000000000001";

inline std::vector<records::WarningKind> warning_kinds(const records::Overview& o) {
    std::vector<records::WarningKind> out;
    for (const auto& w : o.warnings) out.push_back(w.kind);
    return out;
}

// A statement of [from, to] made the day after `to`, so every day is covered; the
// opening balance in kopecks, or none; one operation per (day, kopecks, text).
struct OpLine {
    Day day;
    std::int64_t kopecks;
    std::string text;
    std::string kind = "card_purchase";
};

inline std::int64_t stated(TestLedger& ledger, std::string_view contract, std::string_view currency, Day from,
                           Day to, std::optional<std::int64_t> opening, const std::vector<OpLine>& ops = {}) {
    statement::Statement s;
    s.contract = std::string(contract);
    s.currency = std::string(currency);
    s.period_from = from;
    s.period_to = to;
    s.created = day::add_days(to, 1);
    std::int64_t income = 0;
    std::int64_t expense = 0;
    for (const OpLine& line : ops) {
        statement::ParsedOperation op;
        op.date = line.day;
        op.amount = Decimal::from_kopecks(line.kopecks);
        op.description = line.text;
        op.kind = statement::op_kind_of(line.kind);
        (line.kopecks < 0 ? expense : income) += line.kopecks < 0 ? -line.kopecks : line.kopecks;
        s.operations.push_back(std::move(op));
    }
    if (opening) {
        s.opening = Decimal::from_kopecks(*opening);
        s.closing = Decimal::from_kopecks(*opening + income - expense);
    }
    s.footer_income = Decimal::from_kopecks(income);
    s.footer_expense = Decimal::from_kopecks(expense);
    return ledger.statement(s);
}

}  // namespace korvelin::testing
