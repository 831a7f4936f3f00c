#pragma once
// A period in figures: the period's operations classified, summed per currency by
// group and category, in their own currency and in roubles; the own transfers left
// without a partner, the currencies without a rate and the days no statement covers.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "ledger/book.hpp"
#include "ledger/cancel_set.hpp"
#include "records/untracked_summary.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::ledger {

using records::UntrackedAccount;
using records::UntrackedSummary;

// Currency -> roubles for one unit; a currency found here is valued by this rate
// instead of the central bank's rate of the operation's day.
using RateOverrides = std::map<std::string, Decimal, std::less<>>;

// The rouble value of one operation: a rouble amount as it is, the bank's own rouble
// figure when it gives one, else the amount at the rate of the operation's date
// rounded to kopecks (half to even); none without a rate.
std::optional<Decimal> amount_rub(const Book& book, const LedgerOp& op, const RateOverrides& overrides = {});

// (category name, sum) without repeated names, in order of first appearance.
using CategorySums = std::vector<std::pair<std::string, Decimal>>;

struct CurrencyReport {
    std::string currency;
    CategorySums income;    // "поступление"
    CategorySums spending;  // "трата", counted positive
    CategorySums outside;   // "вне итогов", signs kept
    CategorySums income_rub;
    CategorySums spending_rub;
    CategorySums outside_rub;
    Decimal conversions;  // "конвертация"
    Decimal unmatched;    // the operations listed in the report's `unmatched`
    Decimal net;          // everything but "внутри"
};

// Account folder -> the spans (first day, last day) no statement of it covers.
using CoverageGaps = std::map<std::string, std::vector<std::pair<Day, Day>>, std::less<>>;

struct PeriodReport {
    Day start;
    Day end;
    std::vector<LedgerOp> ops;               // the period's operations, classified, in book order
    std::vector<CurrencyReport> currencies;  // by first appearance among `ops`
    std::map<std::pair<std::string, std::string>, Decimal> accounts;  // (account, currency) -> net, "внутри" left out
    std::vector<LedgerOp> unmatched;         // "без пары", and "перевод" whose partner is outside `ops`
    std::vector<std::string> missing_rates;  // ascending, each once
    CoverageGaps gaps;
    std::map<std::string, Decimal, std::less<>> rates;  // currency -> rate on `end` (RUB is 1)
    // The book's cancellations and their charges: in `ops`, left out of every category
    // list, whichever month or side the other of the pair falls on.
    std::shared_ptr<const CancelSet> cancelled;
};

namespace report {

// Adds `value` to the entry named `name`, appending it when there is none.
// Fails only when the sum overflows.
Status add_amount(CategorySums& list, std::string_view name, const Decimal& value);

// The days of [start, end] that no statement covers, per account; an account whose
// earliest statement opens at exactly 0 misses nothing before it. Accounts without a
// gap are absent.
Result<CoverageGaps> statement_periods(store::Connection& db, Day start, Day end);

// Every statement's span by account, read once for callers that ask about many periods.
struct CoveredSpan {
    Day from;
    Day to;
    std::optional<std::int64_t> opening;  // kopecks
    Day reach;  // the latest `to` of this span and those before it
};
// Each account's spans ascending by (from, to, opening).
using StatementCoverage = std::map<std::string, std::vector<CoveredSpan>, std::less<>>;
Result<StatementCoverage> read_coverage(store::Connection& db);
// The same of one account's statements alone.
Result<StatementCoverage> read_coverage(store::Connection& db, std::string_view account);
// Of one account's statements those `has_gap` reads for periods within [start, end]
// that begin no earlier than `start`: the first, the one reaching furthest of those
// beginning before `start`, and those beginning within. For such periods it answers
// as on the whole read, whatever the account's length.
Result<StatementCoverage> read_coverage(store::Connection& db, std::string_view account, Day start, Day end);
// Fails as `read_coverage` fails, keeping nothing.
Status check_coverage(store::Connection& db);
// The coverage kept in the book's memo, read from `db` on first use: `db` must hold
// the rows the book was built from, as the cached book's reader does.
struct KeptCoverage {
    StatementCoverage by_account;
};
Result<std::shared_ptr<const KeptCoverage>> book_coverage(store::Connection& db, const Book& book);
// As `check_coverage` and `statement_periods`, the coverage taken from the book's memo.
Status check_coverage(store::Connection& db, const Book& book);
Result<CoverageGaps> statement_periods(store::Connection& db, const Book& book, Day start, Day end);
// Whether `statement_periods` over [start, end] would report a gap for the account.
bool has_gap(const StatementCoverage& coverage, std::string_view account, Day start, Day end);

// The report of [start, end]; the database serves only the statement coverage.
Result<PeriodReport> build(store::Connection& db, const Book& book, Day start, Day end,
                           const RateOverrides& overrides = {});

// The first `date` of the book's operations; `today` when it has none.
Day first_day(const Book& book, Day today);
// The report of the whole history, [first_day, today], built once per book and day and
// shared by the views that count over all of it.
Result<std::shared_ptr<const PeriodReport>> whole_history(store::Connection& db, const Book& book, Day today);

}  // namespace report

// The "без пары" operations with an untracked own account, per account.
UntrackedSummary unpaired_transfers(const Book& book, const std::vector<LedgerOp>& ops,
                                    const RateOverrides& overrides = {});
// The same, adding the currencies of the operations it cannot value to `missing_rates`.
UntrackedSummary unpaired_transfers(const Book& book, const std::vector<LedgerOp>& ops,
                                    std::set<std::string, std::less<>>& missing_rates,
                                    const RateOverrides& overrides = {});

}  // namespace korvelin::ledger
