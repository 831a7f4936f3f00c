// The reading commands: each reaches the cached book through AppState::with_book and
// hands it to its view (history alone reads the database without the book).
#include "category/rule_preview.hpp"
#include "commands/display.hpp"
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"
#include "state/app_state.hpp"
#include "view/operations.hpp"

namespace korvelin::commands {

Answer wrapper::overview(const App&, const std::string& args) {
    return decoded_stub<records::PeriodArgs>("overview", args);
}

Answer wrapper::analytics(const App&, const std::string& args) {
    return decoded_stub<records::PeriodArgs>("analytics", args);
}

Answer wrapper::completeness(const App&, const std::string&) { return not_connected("completeness"); }

Answer wrapper::history(const App&, const std::string& args) {
    return decoded_stub<records::HistoryArgs>("history", args);
}

Answer wrapper::operations(const App& app, const std::string& args) {
    return with_args<records::OperationsArgs>("operations", args, [&](records::OperationsArgs a) -> Answer {
        return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) {
            return view::operations::build(db, book, a.query);
        }));
    });
}

Answer wrapper::directory(const App&, const std::string&) { return not_connected("directory"); }

// Under the anonymised display the preview shows cleaned texts instead of the
// statement's own descriptions.
Answer wrapper::category_rule_preview(const App& app, const std::string& args) {
    return with_args<records::CategoryRulePreviewArgs>(
        "category_rule_preview", args, [&](records::CategoryRulePreviewArgs a) -> Answer {
            return encode(app.state->with_book([&](store::Connection&, const ledger::Book& book) {
                const bool reveal = !anonymised_display();
                return category::rule_preview(book, a.category, a.pattern, reveal);
            }));
        });
}

Answer wrapper::tax_year(const App&, const std::string& args) {
    return decoded_stub<records::TaxYearArgs>("tax_year", args);
}

Answer wrapper::distribution(const App&, const std::string&) { return not_connected("distribution"); }

Answer wrapper::pay_periods(const App&, const std::string&) { return not_connected("pay_periods"); }

}  // namespace korvelin::commands
