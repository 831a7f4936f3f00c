// The tax_year command: the tax year view of the cached book on today, never
// anonymised, with the computation's refusals; and on the small seeded world through
// the test stand.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/run_program.hpp"
#include "support/seeded_world.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "tax/report.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::must;

constexpr const char* kCard = "40817810000000012345";

// Members are built in declaration order: `data_` comes first because the context, the state and
// the ledger all start from its directory, and it is destroyed last.
class TaxYearCommand : public ::testing::Test {
protected:
    // Amounts are in kopecks: four salaries of 261,000.00 make 1,044,000.00 net, and one interest
    // payment adds 250,000.00.
    void fill() {
        ledger_.account("t-bank/karta", "Иванов Иван", kCard);
        ledger_.party("Работодатель", {.category = "Зарплата"}).alias("Работодатель", "ООО Работодатель");
        for (unsigned month = 1; month <= 4; ++month)
            ledger_.op(kCard, day::from_ymd(2025, month, 10), 26'100'000, "Зарплата ООО Работодатель");
        // The kind is set through what `op()` returns, so this has to happen before `flush()`.
        ledger_.op(kCard, day::from_ymd(2025, 4, 30), 25'000'000, "Проценты на остаток").kind = statement::OpKind::interest;
        ledger_.flush();
    }

    Result<std::string> call(std::int64_t year) {
        return testing::call_command(app_, "tax_year", json{{"year", year}}.dump());
    }

    testing::TempDir data_;
    // Today is pinned to 15 May 2025, so the answers don't move with the clock; expected views
    // must be computed for the same day.
    context::Context context_ = testing::test_context(data_.path(), day::from_ymd(2025, 5, 15));
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
    testing::TestLedger ledger_{data_.path()};
};

TEST_F(TaxYearCommand, AnswersTheViewOfTodayTheSameUnderAnonymisedDisplay) {
    fill();
    const ledger::Book book = ledger_.book();
    // The expected text comes straight from the computation over the same database, so the
    // comparison covers the command's own path: arguments, cached book and serialisation.
    const std::string expected =
        records::to_json(must(tax::tax_year_view(ledger_.db(), book, 2025, day::from_ymd(2025, 5, 15))));
    Result<std::string> plain = call(2025);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(*plain, expected);
    const json report = json::parse(*plain);
    EXPECT_EQ(report["salary_net"], "1044000.00");
    // 1,044,000.00 is what remains of 1,200,000.00 after 13%.
    EXPECT_EQ(report["salary_gross"], "1200000.00");
    EXPECT_EQ(report["russian_interest"], "250000.00");
    // 13% of the interest above the exempt 210,000.00: 40,000.00 gives 5,200.00.
    EXPECT_EQ(report["interest_tax"], "5200.00");
    EXPECT_EQ(report["forecast"]["sample_month"], "2025-04-01");

    app_.context.display = view::Display::anonymised;
    Result<std::string> masked = call(2025);
    ASSERT_TRUE(masked) << masked.error();
    EXPECT_EQ(*masked, *plain);
    // Both calls went through one `state_`, so the change of display must not cost a second load
    // of the book.
    EXPECT_EQ(state_.book_loads(), 1);
}

TEST_F(TaxYearCommand, RefusesWithTheComputationsTexts) {
    fill();
    // The years just outside the range at either end; 9998 below is the last one accepted.
    for (std::int64_t year : {0, 9999}) {
        Result<std::string> answer = call(year);
        ASSERT_FALSE(answer) << year;
        EXPECT_EQ(answer.error(), "год вне диапазона") << year;
    }
    Result<std::string> last = call(9998);
    ASSERT_TRUE(last) << last.error();
    EXPECT_EQ(json::parse(*last)["year"], 9998);

    // February 2025 has 28 days. The call for 9998 has already succeeded on this state, so the
    // refusal shows that a later change to the database is noticed.
    ledger_.sql("UPDATE statement SET covered_to = '2025-02-30'");
    Result<std::string> broken = call(2025);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("не дата 2025-02-30: ")) << broken.error();
}

TEST(TaxYearCommandWithoutDatabase, TellsHowToStart) {
    testing::TempDir data;
    const context::Context ctx = testing::test_context(data.path());
    state::AppState state{ctx.data.database, ctx.opener};
    const commands::App app{.context = ctx, .state = state, .emit = {}};
    Result<std::string> answer = testing::call_command(app, "tax_year", R"({"year":2025})");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "база не создана: krv import statement/");
}

// The small world's year as the interface sees it on 5 May 2025, a few days past its
// last statements.
TEST(TaxYearCommandOnTheStand, AnswersTheSmallWorldsYear) {
    testing::TempDir data;
    testing::build_world(data.path(), testing::kSmallWorld);
    // Variables inherited from the caller's shell could change the data directory or the display,
    // so they are removed.
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
    const testing::Finished finished =
        testing::run_program(KORVELIN_STAND, environment, "{\"id\":1,\"cmd\":\"tax_year\",\"args\":{\"year\":2025}}\n",
                             {"--data", data.path().string(), "--today", "2025-05-05"});
    ASSERT_EQ(finished.exit_code, 0) << finished.standard_error;
    const json answer = json::parse(finished.standard_output);
    ASSERT_TRUE(answer.contains("ok")) << answer;
    const json& r = answer["ok"];
    EXPECT_EQ(r["year"], 2025);
    // The view is dated by the last day covered, not by the `--today` given.
    EXPECT_EQ(r["as_of"], "2025-04-30");
    EXPECT_EQ(r["salary_net"], "1227110.79");
    EXPECT_EQ(r["salary_gross"], "1410472.00");
    // 13% of 1,410,472 is 183,361.36, given in whole roubles.
    EXPECT_EQ(r["salary_tax"], "183361.00");
    EXPECT_EQ(r["russian_interest"], "20842.44");
    EXPECT_EQ(r["exempt"], "210000.00");
    // Interest of 20,842.44 is below the exempt sum, so the total is the salary tax alone.
    EXPECT_EQ(r["interest_tax"], "0.00");
    EXPECT_EQ(r["total"], "183361.00");
    // April's gross of 351,599 is repeated for the eight months left: 1,410,472 + 8 × 351,599 =
    // 4,223,264. The running sum is 2,113,670 after June and 2,465,269 after July, so July is the
    // first month past the threshold. The drop is the two points between the rates: 2% of 351,599
    // is 7,031.98, rounded to 7,032.
    EXPECT_EQ(r["forecast"], (json{{"sample_month", "2025-04-01"},
                                   {"monthly_net", "305891.52"},
                                   {"monthly_gross", "351599.00"},
                                   {"rate", 13},
                                   {"next_rate", 15},
                                   {"threshold", "2400000.00"},
                                   {"from_month", "2025-07-01"},
                                   {"payout_drop", "7032.00"},
                                   {"year_end_gross", "4223264.00"}}));
}

}  // namespace
}  // namespace korvelin
