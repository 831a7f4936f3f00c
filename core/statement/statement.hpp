#pragma once
// A parsed statement and its rows, as every parser and the broker sync hand them to
// the one statement writer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::statement {

struct ParsedOperation {
    Day date;
    std::optional<Day> book_date;
    std::optional<std::string> time;  // as printed, e.g. "14:05"
    Decimal amount;                   // account currency, money in positive
    std::optional<Decimal> op_amount;  // magnitude in the operation's currency
    std::optional<std::string> op_currency;  // code or sign as printed
    std::optional<std::string> card;
    std::optional<OpKind> kind;
    std::optional<std::string> doc_id;
    std::string description;
};

struct Statement {
    std::optional<std::uint64_t> footer_count;
    std::string bank;
    std::string contract;
    std::string currency;
    std::vector<ParsedOperation> operations;
    std::optional<std::string> account_title;
    std::optional<Decimal> opening;
    std::optional<Decimal> closing;
    std::optional<Decimal> footer_expense;  // positive
    std::optional<Decimal> footer_income;
    Day period_from;
    Day period_to;
    std::optional<Day> created;
    std::optional<std::pair<Day, Decimal>> balance;  // a balance stated at a day
};

// The last day whose operations the statement can hold: the creation day when it is
// earlier than the period's end, else the period's end.
Day covered_to(std::optional<Day> created, Day period_to);
Day covered_to(const Statement& s);

// A day is full (the statement holds all of its operations) when it is before
// `covered_to`, or before the creation day.
bool is_full_day(Day d, Day covered_to, std::optional<Day> created);
bool is_full_day(const Statement& s, Day d);

// The day an operation belongs to: its book date, else its date.
inline Day operation_day(const ParsedOperation& op) { return op.book_date.value_or(op.date); }

}  // namespace korvelin::statement
