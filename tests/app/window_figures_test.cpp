// The start's first figures (the month's overview, its latest operations and its feed's
// first page) asked before any book is built come from the month's own window and what
// the last whole book kept; they must be the whole book's bytes. Checked on the large
// seeded world and on its budget world for every month of their span, plainly and, every
// twelfth month, anonymised; each answer asked of a program of its own, then of one that
// holds the whole book.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "records/json.hpp"
#include "registry/registry.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "view/first_figures.hpp"
#include "ledger/kept_figures.hpp"
#include "commands/first_figures.hpp"
#include "support/must.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "notation/day.hpp"
#include "state/app_state.hpp"
#include "support/budget_world.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

std::string asked(const commands::App& app, const std::string& command, const json& args) {
    const Result<std::string> answer = testing::call_command(app, command, args.dump());
    EXPECT_TRUE(answer) << command << ' ' << answer.error();
    return answer ? *answer : std::string();
}

// Each answer asked of a program of its own, whose start read what the whole book kept
// beside the database, and whether it came from the window: that program then built
// no book.
struct Asked {
    std::string answer;
    bool from_window = false;
};
Asked asked_first(const context::Context& ctx, const std::string& command, const json& args) {
    state::AppState fresh{ctx.data.database, ctx.opener};
    commands::App app{.context = ctx, .state = fresh, .emit = {}};
    app.first_figures = std::make_shared<commands::FirstFigures>();
    commands::read_kept(app);
    Asked out{asked(app, command, args), false};
    out.from_window = fresh.book_loads() == 0;
    return out;
}

struct Counted {
    int months = 0;
    int overviews = 0;  // answered from the window
    int feeds = 0;
};

// `world` made in a fresh data folder, 2024-01-01 through 2028-12-31 (and a day of 2029),
// its figures kept by a whole book; every month's page then asked on the day after the
// data ends, when a start answers from the window.
Counted every_month(const std::function<void(const std::filesystem::path&)>& world) {
    testing::TempDir data;
    testing::build_world(data.path(), testing::kLargeWorld);
    if (world) world(data.path() / "data" / "korvelin.db");
    const Day today = day::from_ymd(2029, 1, 3);
    const context::Context whole_ctx = testing::test_context(data.path(), today);
    // One whole book serves every month.
    state::AppState whole{whole_ctx.data.database, whole_ctx.opener};
    EXPECT_TRUE(whole.preload_book());
    {
        store::Connection db = testing::must(store::schema::open(whole_ctx.data.database));
        const std::optional<ledger::KeptFigures> figures = testing::must(view::first_figures::work_out(db, *whole.book()));
        EXPECT_TRUE(figures);
        if (!figures) return {};
        EXPECT_TRUE(ledger::kept_figures::write(whole_ctx.writer, whole_ctx.data.database, *figures));
    }
    Counted counted;
    for (Day start = day::from_ymd(2024, 1, 1); start <= today; start = day::add_months_clamped(start, 1)) {
        const Day end = std::min(day::add_days(day::add_months_clamped(start, 1), -1), today);
        const json period = {{"start", notation::day_text(start)}, {"end", notation::day_text(end)}};
        json latest = period;
        latest["limit"] = 8;
        const std::vector<std::pair<std::string, json>> calls = {
            {"overview", period}, {"operations", {{"query", latest}}}, {"operations", {{"query", period}}}};
        for (const view::Display display : {view::Display::plain, view::Display::anonymised}) {
            if (display == view::Display::anonymised && counted.months % 12 != 0) continue;
            const context::Context ctx = testing::test_context(data.path(), today, display);
            for (const auto& [command, args] : calls) {
                SCOPED_TRACE(command + ' ' + args.dump() + (display == view::Display::plain ? "" : " anonymised"));
                const Asked first = asked_first(ctx, command, args);
                EXPECT_EQ(first.answer, asked(commands::App{.context = ctx, .state = whole, .emit = {}}, command, args));
                if (display != view::Display::plain || !first.from_window) continue;
                if (command == "overview") ++counted.overviews;
                else ++counted.feeds;
            }
        }
        ++counted.months;
    }
    EXPECT_EQ(whole.book_loads(), 1);
    return counted;
}

TEST(WindowFigures, EveryMonthOfTheLargeWorldAnswersAsTheWholeBook) {
    const Counted counted = every_month({});
    EXPECT_EQ(counted.months, 61);
    EXPECT_EQ(counted.feeds, 2 * 61);
    EXPECT_EQ(counted.overviews, 61);
}

TEST(WindowFigures, EveryMonthOfTheBudgetWorldAnswersAsTheWholeBook) {
    const Counted counted = every_month(testing::add_source_and_budget);
    EXPECT_EQ(counted.months, 61);
    EXPECT_EQ(counted.feeds, 2 * 61);
    EXPECT_EQ(counted.overviews, 61);
}

}  // namespace
}  // namespace korvelin
