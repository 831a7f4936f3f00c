#pragma once
// Pay periods: from each payout to the day before the next, the last one up to the day
// before the next expected payout. The interface's period "С зарплаты" is one of them.
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/result.hpp"
#include "budget/payouts.hpp"
#include "ledger/book.hpp"
#include "records/pay_period.hpp"
#include "records/written.hpp"
#include "store/sqlite.hpp"

namespace korvelin::budget {

// Every payout of the whole book, of the distributing parties, or without any of the
// salary income as one unnamed source (label "", no pay days), cut into periods.
// Worked out once per book and day and kept with the book. Fails only when the
// distributing parties cannot be read.
Result<std::vector<records::PayPeriod>> pay_periods(store::Connection& db, const ledger::Book& book, Day today);
// The same periods as the command answers them, written once with them.
Result<records::Written<std::vector<records::PayPeriod>>> pay_periods_written(store::Connection& db,
                                                                              const ledger::Book& book, Day today);

namespace periods {

struct Period {
    std::string source;  // the label of the payout that opens it
    Day start;
    Day end;
    std::optional<Day> nominal;
};

// `received` ordered by `first`, `upcoming` by their moved dates. One period per start
// day; payouts after today open none.
std::vector<Period> build(const std::vector<Payout>& received, const std::vector<UpcomingPayDay>& upcoming, Day today);

}  // namespace periods
}  // namespace korvelin::budget
