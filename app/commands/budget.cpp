#include "commands/budget.hpp"

#include "base/clock.hpp"
#include "budget/distribution.hpp"
#include "budget/periods.hpp"
#include "state/app_state.hpp"
#include "store/budget.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"

namespace korvelin::commands {

Status budget_edit(const App& app, records::BudgetEditArgs change) {
    KRV_TRY(store::Connection db, store::schema::open_rw(store::db_path()));
    KRV_CHECK(store::budget::edit(db, change.edit, clock::today()));
    app.state->drop_book();
    return {};
}

Result<std::vector<records::PayPeriod>> pay_periods(const App& app) {
    return app.state->with_book([](store::Connection& db, const ledger::Book& book) {
        return budget::pay_periods(db, book, clock::today());
    });
}

Result<records::Distribution> distribution(const App& app) {
    return app.state->with_book([](store::Connection& db, const ledger::Book& book) {
        return budget::distribution(db, book, clock::today());
    });
}

}  // namespace korvelin::commands
