// The reading commands: each reaches the cached book through AppState::with_book and
// hands it to its view (history alone reads the database without the book).
#include "category/rule_preview.hpp"
#include "commands/display.hpp"
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "base/clock.hpp"
#include "fmt/day.hpp"
#include "records/command_args.hpp"
#include "records/directory.hpp"
#include "records/overview.hpp"
#include "state/app_state.hpp"
#include "view/directory.hpp"
#include "view/operations.hpp"
#include "view/overview.hpp"

namespace korvelin::commands {

// Today is taken once the book is ready and before the dates are read; a bad date
// fails after the book was built, which then stays cached.
Answer wrapper::overview(const App& app, const std::string& args) {
    return with_args<records::PeriodArgs>("overview", args, [&](records::PeriodArgs a) -> Answer {
        KRV_TRY(records::Overview overview,
                app.state->with_book([&](store::Connection& db, const ledger::Book& book) -> Result<records::Overview> {
                    const Day today = clock::today();
                    KRV_TRY(Day start, fmt::parse_day(a.start));
                    KRV_TRY(Day end, fmt::parse_day(a.end));
                    return view::overview::build(db, book, today, start, end);
                }));
        return records::to_json(overview);
    });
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

// The proposals are built with the statements' own descriptions; the anonymised display
// builds them again from cleaned texts.
Answer wrapper::directory(const App& app, const std::string&) {
    return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) -> Result<records::Directory> {
        KRV_TRY(records::Directory directory, view::directory::build(db, book));
        if (anonymised_display()) {
            KRV_TRY(directory.proposals, view::directory::proposals(db, book, false));
        }
        return directory;
    }));
}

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
