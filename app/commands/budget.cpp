/*
 * Writes a budget edit under the own-write guard, and computes the pay periods and the
 * distribution from the app state's book. Both readings work inside with_book, on the connection
 * and book lent to them, and count from the context's today.
 */
#include "commands/budget.hpp"

#include "budget/distribution.hpp"
#include "budget/periods.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"
#include "store/budget.hpp"

namespace korvelin::commands {

Status budget_edit(const App& app, records::BudgetEditArgs change) {
    state::OwnWriteGuard write(app.state);
    KRV_TRY(store::Connection& db, write.open_write(app.context));
    KRV_CHECK(store::budget::edit(db, change.edit, context::today(app.context)));
    // Has to stay below the check: a refused edit returns there, before the book is marked
    // changed.
    write.changed();
    return {};
}

Result<records::Written<std::vector<records::PayPeriod>>> pay_periods(const App& app) {
    return app.state.with_book([&app](store::Connection& db, const ledger::Book& book) {
        return budget::pay_periods_written(db, book, context::today(app.context));
    });
}

Result<records::Distribution> distribution(const App& app) {
    return app.state.with_book([&app](store::Connection& db, const ledger::Book& book) {
        return budget::distribution(db, book, context::today(app.context));
    });
}

}  // namespace korvelin::commands
