// The reading commands: each reaches the cached book through AppState::with_book and
// hands it to its view (history alone reads the database without the book). Today is
// taken once the book is ready and before any date is read, so a bad date fails after
// the book was built, which then stays cached.
#include "base/clock.hpp"
#include "view/category_preview.hpp"
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "fmt/day.hpp"
#include "records/analytics.hpp"
#include "records/command_args.hpp"
#include "records/completeness.hpp"
#include "records/directory.hpp"
#include "records/history.hpp"
#include "records/overview.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "view/account_history.hpp"
#include "view/analytics.hpp"
#include "view/anon.hpp"
#include "view/completeness.hpp"
#include "view/directory.hpp"
#include "view/operations.hpp"
#include "view/overview.hpp"

namespace korvelin::commands {

// Masking the overview needs no book, so it runs after the lock is released.
Answer wrapper::overview(const App& app, const std::string& args) {
    return with_args<records::PeriodArgs>("overview", args, [&](records::PeriodArgs a) -> Answer {
        KRV_TRY(records::Overview overview,
                app.state->with_book([&](store::Connection& db, const ledger::Book& book) -> Result<records::Overview> {
                    const Day today = clock::today();
                    KRV_TRY(Day start, fmt::parse_day(a.start));
                    KRV_TRY(Day end, fmt::parse_day(a.end));
                    return view::overview::build(db, book, today, start, end);
                }));
        if (view::anonymised_display()) overview = view::overview::anonymize(std::move(overview));
        return records::to_json(overview);
    });
}

// The display is read before the database is opened; the view masks as it builds.
Answer wrapper::analytics(const App& app, const std::string& args) {
    return with_args<records::PeriodArgs>("analytics", args, [&](records::PeriodArgs a) -> Answer {
        const bool anonymised = view::anonymised_display();
        return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) -> Result<records::Analytics> {
            KRV_TRY(Day start, fmt::parse_day(a.start));
            KRV_TRY(Day end, fmt::parse_day(a.end));
            return view::analytics::build(db, book, start, end, anonymised);
        }));
    });
}

Answer wrapper::completeness(const App& app, const std::string&) {
    const bool anonymised = view::anonymised_display();
    return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) {
        return view::completeness::build(db, book, clock::today(), anonymised);
    }));
}

// No book and no lock: it runs beside a long reading command.
Answer wrapper::history(const App&, const std::string& args) {
    return with_args<records::HistoryArgs>("history", args, [](records::HistoryArgs a) -> Answer {
        KRV_TRY(store::Connection db, store::schema::open(store::db_path()));
        KRV_TRY(Day from, fmt::parse_day(a.from));
        KRV_TRY(Day to, fmt::parse_day(a.to));
        return encode(view::accounts::history(db, a.account, from, to));
    });
}

// Descriptions are made again from cleaned texts while the book is held.
Answer wrapper::operations(const App& app, const std::string& args) {
    return with_args<records::OperationsArgs>("operations", args, [&](records::OperationsArgs a) -> Answer {
        return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) -> Result<records::OpsPage> {
            KRV_TRY(records::OpsPage page, view::operations::build(db, book, a.query));
            if (view::anonymised_display()) return view::operations::anonymize(std::move(page), book);
            return page;
        }));
    });
}

// The proposals' previews show the statements' own descriptions; under the anonymised
// display they are built from cleaned texts, and then the whole record is masked.
Answer wrapper::directory(const App& app, const std::string&) {
    return encode(app.state->with_book([&](store::Connection& db, const ledger::Book& book) -> Result<records::Directory> {
        const bool anonymised = view::anonymised_display();
        KRV_TRY(records::Directory directory, view::directory::build(db, book, !anonymised));
        if (!anonymised) return directory;
        return view::directory::anonymize(std::move(directory));
    }));
}

// Under the anonymised display the preview shows cleaned texts instead of the
// statement's own descriptions.
Answer wrapper::category_rule_preview(const App& app, const std::string& args) {
    return with_args<records::CategoryRulePreviewArgs>(
        "category_rule_preview", args, [&](records::CategoryRulePreviewArgs a) -> Answer {
            return encode(app.state->with_book([&](store::Connection&, const ledger::Book& book) {
                const bool reveal = !view::anonymised_display();
                return view::category_preview::rule_preview(book, a.category, a.pattern, reveal);
            }));
        });
}

Answer wrapper::tax_year(const App&, const std::string& args) {
    return decoded_stub<records::TaxYearArgs>("tax_year", args);
}

Answer wrapper::distribution(const App&, const std::string&) { return not_connected("distribution"); }

Answer wrapper::pay_periods(const App&, const std::string&) { return not_connected("pay_periods"); }

}  // namespace korvelin::commands
