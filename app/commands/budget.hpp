#pragma once
// The budget commands: its settings written, the pay periods and the distribution
// of payouts read from the book.
#include <vector>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/command_args.hpp"
#include "records/distribution.hpp"
#include "records/pay_period.hpp"
#include "records/written.hpp"

namespace korvelin::commands {

// Writes the edit dated today; the cached book is emptied only when it was written.
Status budget_edit(const App& app, records::BudgetEditArgs change);
// Not anonymised: periods carry only days and the sources' own labels. Handed out as
// kept with the book, already written.
Result<records::Written<std::vector<records::PayPeriod>>> pay_periods(const App& app);
// Not anonymised either: the screen shows the user's own budget.
Result<records::Distribution> distribution(const App& app);

}  // namespace korvelin::commands
