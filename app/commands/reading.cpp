// Today is taken once the book is ready and before any date is read, so a bad date
// fails after the book was built, which then stays cached.
#include "commands/reading.hpp"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "commands/first_figures.hpp"
#include "commands/overview_ahead.hpp"
#include "ledger/book.hpp"
#include "ledger/cancel_set.hpp"
#include "ledger/classified.hpp"
#include "notation/day.hpp"
#include "state/app_state.hpp"
#include "store/file_stamp.hpp"
#include "store/registry.hpp"
#include "store/sqlite.hpp"
#include "view/account_history.hpp"
#include "view/accounts.hpp"
#include "view/analytics.hpp"
#include "view/category_preview.hpp"
#include "view/completeness.hpp"
#include "view/directory.hpp"
#include "view/operations.hpp"
#include "view/overview.hpp"

namespace korvelin::commands {

namespace {

// A period costs by its days: two centuries hold every real one (the interface's "all
// time" begins in 2000), and a far end would hold a worker for minutes.
constexpr int kMaxPeriodYears = 200;

struct Period {
    Day start;
    Day end;
};

Result<Period> bounded_period(std::string_view start_text, std::string_view end_text) {
    KRV_TRY(Day start, notation::parse_day(start_text));
    KRV_TRY(Day end, notation::parse_day(end_text));
    if (end > day::add_months_clamped(start, kMaxPeriodYears * 12))
        return fail(::fmt::format("период длиннее {} лет", kMaxPeriodYears));
    return Period{start, end};
}

// The overview worked out ahead for the cached book, taken without the book's lock: a
// command holding it meanwhile (the page asks its latest operations beside the first
// overview) is not waited for. None while the book is being built.
std::optional<records::Overview> ahead_without_the_lock(const App& app, view::Display display,
                                                        const records::PeriodArgs& period) {
    if (!app.overview_ahead) return std::nullopt;
    const std::shared_ptr<const ledger::Book> book = app.state.book();
    if (!book) return std::nullopt;
    const Result<Period> days = bounded_period(period.start, period.end);
    if (!days) return std::nullopt;
    return take_overview_ahead(
        app, *book, {.today = context::today(app.context), .start = days->start, .end = days->end, .display = display});
}

// The whole book's classification is what a first overview needs last and what costs it
// most: begun on a thread beside it while the overview sums the balances and reports its
// period, and joined before the book is let go. None when it is built already or no
// thread can be started: the overview then classifies the book itself.
std::jthread classify_beside(const ledger::Book& book) {
    if (book.memo.classified_if_built()) return {};
    try {
        return std::jthread([&book] {
            try {
                (void)ledger::classified::history_for_groups(book);
            } catch (const std::exception&) {
                // Only work beside: the overview meets the failure itself.
            }
        });
    } catch (const std::system_error&) {
        return {};
    }
}

// The feed marks the cancelled operations and leaves them out of its sums: the whole
// book's cancel set, which reads the operations as stored and not their classes, is found
// on a thread beside while the feed classifies the book, and joined before the book is
// let go. None when it is found already or no thread can be started: the feed then finds
// it itself.
std::jthread find_cancelled_beside(const ledger::Book& book) {
    if (book.memo.cancelled_if_built()) return {};
    try {
        return std::jthread([&book] {
            try {
                (void)ledger::cancelled(book);
            } catch (const std::exception&) {
                // Only work beside: the feed meets the failure itself.
            }
        });
    } catch (const std::system_error&) {
        return {};
    }
}

// What the feed reads of the whole book, worked out for the book kept once the build
// ahead of the commands has ended, before the book's lock is taken: the classification
// then costs no other command its wait for the lock (an account's history waits for the
// command that holds it). The feed finds it done when its book is that one; when not,
// only the older book's memo had it.
void feed_ahead_without_the_lock(const App& app, const records::OpsQuery& query) {
    const std::shared_ptr<const ledger::Book> book = app.state.book_after_preload();
    if (!book) return;
    const std::jthread beside = find_cancelled_beside(*book);
    try {
        view::operations::work_out_ahead(*book, query);
    } catch (const std::exception&) {
        // Only work ahead: the feed meets the failure under the lock.
    }
}

// What the whole book answers over a period, worked out from the operations made or
// booked within its days and their margins alone (ledger::book::load_window) and what
// the last whole book kept beside the database. A page of a month or so asked for
// before the start's first book is built is answered so, the book built behind it. None
// when the window cannot stand for the whole book or fails (the book then answers or
// meets the failure): nothing kept for the database as this read finds it, operations
// dated after today, a longer period, a window without operations, or `use` declines.
constexpr long long kWindowMostDays = 62;

template <class Answer, class Use>
std::optional<Answer> from_window(const App& app, Day start, Day end, Use&& use) {
    if (!app.first_figures || app.state.cached() || app.state.book_loads() > 0 || app.state.broken())
        return std::nullopt;
    FirstFigures& first = *app.first_figures;
    std::shared_ptr<const ledger::KeptFigures> kept;
    {
        std::lock_guard lock(first.mutex);
        kept = first.kept;
    }
    if (!kept || context::today(app.context) < kept->last) return std::nullopt;
    if (end < start || day::days_between(start, end) > kWindowMostDays) return std::nullopt;
    Result<store::Connection> db = context::open_read(app.context);
    if (!db) return std::nullopt;
    // One read of the database as it stands: another program's write meanwhile is seen
    // whole or not at all, and the file's stamp, taken once the read holds its lock, is
    // that of what it reads.
    Result<store::Transaction> reading = store::Transaction::begin(*db);
    if (!reading) return std::nullopt;
    Result<registry::Registry> directory = store::registry::load(*db);
    if (!directory) return std::nullopt;
    const std::optional<store::FileStamp> stamp = store::file_stamp(db->file_name());
    if (!stamp || *stamp != kept->stamp) return std::nullopt;
    const Day from = day::add_days(start, -ledger::classified::kWindowMarginDays);
    const Day to = day::add_days(end, ledger::classified::kWindowMarginDays);
    std::shared_ptr<const ledger::Book> book;
    {
        // The overview and the feed asked together share one window's book: the second
        // waits for the first's load.
        std::lock_guard lock(first.mutex);
        if (first.window && first.window_from == from && first.window_to == to && first.window->read_at == stamp) {
            book = first.window;
        } else {
            Result<ledger::Book> loaded = ledger::book::load_window(*db, *directory, from, to, kept);
            if (!loaded || loaded->ops.empty()) return std::nullopt;
            loaded->read_at = stamp;
            book = std::make_shared<const ledger::Book>(std::move(*loaded));
            if (!first.released) {
                first.window = book;
                first.window_from = from;
                first.window_to = to;
            }
        }
    }
    Result<Answer> answer = use(*db, *book);
    if (!answer) return std::nullopt;
    answered_from_window(app, *stamp);
    return std::move(*answer);
}

std::optional<records::Overview> overview_from_window(const App& app, view::Display display,
                                                      const records::PeriodArgs& period) {
    const Result<Period> days = bounded_period(period.start, period.end);
    if (!days) return std::nullopt;
    const Day today = context::today(app.context);
    std::optional<records::Overview> answer = from_window<records::Overview>(
        app, days->start, days->end, [&](store::Connection& db, const ledger::Book& book) {
            return view::overview::build(db, book, today, days->start, days->end, display);
        });
    if (answer) {
        std::lock_guard lock(app.first_figures->mutex);
        if (!app.first_figures->overview_asked) {
            app.first_figures->overview_asked = std::pair(days->start, days->end);
            app.first_figures->overview_display = display;
        }
    }
    return answer;
}

// A feed of one account reads that account's whole data when its days hold it, which a
// window does not know: only a feed of every account is answered from one.
std::optional<records::OpsPage> operations_from_window(const App& app, view::Display display,
                                                       const records::OperationsArgs& args) {
    if (args.query.account) return std::nullopt;
    const Result<Period> days = bounded_period(args.query.start, args.query.end);
    if (!days) return std::nullopt;
    return from_window<records::OpsPage>(app, days->start, days->end,
                                         [&](store::Connection& db, const ledger::Book& book) {
                                             return view::operations::build(db, book, args.query, display);
                                         });
}

}  // namespace

Status check_period(std::string_view start, std::string_view end) {
    KRV_CHECK(bounded_period(start, end));
    return {};
}

Result<records::Overview> overview(const App& app, view::Display display, records::PeriodArgs period) {
    if (auto ahead = ahead_without_the_lock(app, display, period)) return std::move(*ahead);
    std::optional<records::Overview> first = overview_from_window(app, display, period);
    // Answered or not, the start's book is built from here on.
    let_preload_go(app);
    if (first) return std::move(*first);
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) -> Result<records::Overview> {
        const Day today = context::today(app.context);
        KRV_TRY(Period days, bounded_period(period.start, period.end));
        if (auto ahead = take_overview_ahead(
                app, book, {.today = today, .start = days.start, .end = days.end, .display = display}))
            return std::move(*ahead);
        const std::jthread beside = classify_beside(book);
        return view::overview::build(db, book, today, days.start, days.end, display);
    });
}

Result<records::Analytics> analytics(const App& app, view::Display display, records::PeriodArgs period) {
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) -> Result<records::Analytics> {
        KRV_TRY(Period days, bounded_period(period.start, period.end));
        return view::analytics::build(db, book, days.start, days.end, display);
    });
}

Result<records::Completeness> completeness(const App& app, view::Display display) {
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) {
        return view::completeness::build(db, book, context::today(app.context), display);
    });
}

// Builds no book: beside a command that holds a published book it waits for that book,
// beside the start's build (or a rebuild ahead of the commands) it waits for the book
// being built rather than reading the whole history beside it, and beside a command's own
// build it reads the database. When the cached book stands for the database, the answer
// is kept with it per account and range.
Result<records::Written<std::vector<records::BalanceDay>>> history(const App& app, records::HistoryArgs days) {
    KRV_TRY(Period period, bounded_period(days.from, days.to));
    const std::shared_ptr<const ledger::Book> book = app.state.current_book_after_preload();
    KRV_TRY(store::Connection db, context::open_read(app.context));
    // Checked before the rows are read: what is kept was read no earlier than the book.
    if (book)
        return view::accounts::kept_history(db, *book, days.account, period.start, period.end);
    return view::accounts::written_history(db, days.account, period.start, period.end);
}

// Descriptions are made again from cleaned texts while the book is held.
Result<records::OpsPage> operations(const App& app, view::Display display, records::OperationsArgs args) {
    if (auto first = operations_from_window(app, display, args)) return std::move(*first);
    // Not from the window: the book is needed now.
    let_preload_go(app);
    feed_ahead_without_the_lock(app, args.query);
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) -> Result<records::OpsPage> {
        KRV_CHECK(bounded_period(args.query.start, args.query.end));
        const std::jthread beside = find_cancelled_beside(book);
        return view::operations::build(db, book, args.query, display);
    });
}

Result<std::vector<records::AccountStatements>> statements(const App& app, view::Display display,
                                                           records::StatementsArgs args) {
    return app.state.with_book(
        [&](store::Connection& db, const ledger::Book& book) -> Result<std::vector<records::AccountStatements>> {
            KRV_TRY(Period days, bounded_period(args.start, args.end));
            KRV_TRY(std::vector<records::AccountStatements> listed,
                    view::accounts::statements(db, book, args.account, days.start, days.end));
            if (display == view::Display::anonymised) return view::overview::anonymize(std::move(listed));
            return listed;
        });
}

Result<records::Directory> directory(const App& app, view::Display display) {
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) {
        return view::directory::build(db, book, display);
    });
}

Result<records::RulePreview> category_rule_preview(const App& app, view::Display display,
                                                   records::CategoryRulePreviewArgs rule) {
    return app.state.with_book([&](store::Connection&, const ledger::Book& book) {
        return view::category_preview::rule_preview(book, rule.category, rule.pattern, display);
    });
}

}  // namespace korvelin::commands
