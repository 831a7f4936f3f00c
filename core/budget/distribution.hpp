#pragma once
// The distribution screen in one record: the plan of the next payout, the plans of the
// payouts of the last 190 days with what was transferred (the latest one "current"
// while a line of it is still open), and the budget's parameters, items and sources.
#include "base/day.hpp"
#include "base/result.hpp"
#include "budget/plan.hpp"
#include "ledger/book.hpp"
#include "records/distribution.hpp"
#include "store/sqlite.hpp"

namespace korvelin::budget {

// Any failure ends the whole view with its source's text; nothing partial is returned.
Result<records::Distribution> distribution(store::Connection& db, const ledger::Book& book, Day today);

namespace payouts {

// The lines are checked only when the plan has its facts (`fact_to`).
records::PayoutPlan period_view(const PeriodPlan& plan);
records::BudgetLine line_view(const PlanLine& line, bool checkable);

}  // namespace payouts
}  // namespace korvelin::budget
