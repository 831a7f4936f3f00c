/*
 * Builds one year's tax report inside `with_book`, so the connection and book are used only there;
 * a day fixed in the context applies.
 */
#include "commands/tax.hpp"

#include "state/app_state.hpp"
#include "tax/report.hpp"

namespace korvelin::commands {

Result<records::TaxYearReport> tax_year(const App& app, records::TaxYearArgs args) {
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) {
        return tax::tax_year_view(db, book, args.year, context::today(app.context));
    });
}

}  // namespace korvelin::commands
