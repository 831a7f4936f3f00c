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
#include "base/optional_text.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::statement {

// How far a statement was checked, highest first: two printed figures its rows meet
// (`printed`), a balance column's chain (`balance`), a printed closing met from the
// account's checked closing of the day before (`joined`), balances the user typed
// (`typed`), nothing (`none`, stored «не сверено»).
enum class Level { printed, balance, joined, typed, none };

// "printed", "balance", "joined", "typed", "none": the level as stored and sent.
std::string_view level_name(Level level);
std::optional<Level> level_named(std::string_view name);

// A long file's statement holds a million of these at once: its optional texts, mostly
// absent, take a pointer's room each (OptionalText), not std::optional's.
struct ParsedOperation {
    Day date;
    std::optional<Day> book_date;
    OptionalText time;   // as printed, e.g. "14:05"
    Decimal amount;      // account currency, money in positive
    std::optional<Decimal> op_amount;  // magnitude in the operation's currency
    OptionalText op_currency;          // code or sign as printed
    OptionalText card;
    std::optional<OpKind> kind;
    OptionalText doc_id;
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
    // The bank's name as the file gives it, for a bank of no fixed row (bank_id::file).
    std::optional<std::string> bank_name;
    // How far the statement was checked; the nine banks' PDFs and the broker's are printed.
    Level level = Level::printed;
    // Why a statement stored at `none` did not meet what it printed (accept_unchecked).
    std::optional<std::string> note;
    // A closing the file prints with nothing in the file to check it against (OFX's
    // LEDGERBAL, a profile's closing alone): joined to the account's history on import.
    std::optional<Decimal> printed_closing;
    // The mapping profile a CSV file was read under.
    std::optional<std::string> profile;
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
