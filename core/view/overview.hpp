#pragma once
// The overview of a period: the capital now, per currency and in roubles, the accounts
// with their statements, the period's sums by category, the own transfers without a
// second side, the transfers with untracked own accounts, and the warnings.
#include <vector>

#include "base/day.hpp"
#include "base/result.hpp"
#include "records/overview.hpp"
#include "view/anon.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
struct PeriodReport;
}  // namespace korvelin::ledger

namespace korvelin::view::overview {

enum class CategoryList { income, spending, outside };

// Only reads. `today` values the balances and the rates; the period is [start, end].
Result<records::Overview> build(store::Connection& db, const ledger::Book& book, Day today, Day start, Day end,
                                Display display = Display::plain);

// One of the report's category lists over all its currency sections: a name met again
// adds to its first place, then the largest absolute sum comes first (stable).
Result<std::vector<records::CategorySum>> merge_categories(const ledger::Book& book,
                                                           const ledger::PeriodReport& report, CategoryList which);

}  // namespace korvelin::view::overview
