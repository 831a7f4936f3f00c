// The distribution command through the router: the next payout's plan, the received
// payouts latest first with the current one while a line of it is open, and the
// budget's accounts, items and sources; any failure answers with its source's text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "ledger/report.hpp"
#include "state/app_state.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "support/days.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

// Account numbers key the operations given to `op`, and `transfer` also writes them into its
// texts. The SQL below names the same accounts by folder instead, so an account's two names must
// be changed together.
constexpr const char* kSalary = "40817810000000000001";
constexpr const char* kFood = "40817810000000000002";
constexpr const char* kFun = "40817810000000000003";
constexpr const char* kOld = "40817810000000000004";

using testing::ymd;

// Salary of «ООО Ромашка» on the salary account, an envelope for food, an account for
// fun, an archived account with a statement and one without statements.
class DistributionView : public ::testing::Test {
protected:
    // The starting books hold no budget rows and no payout source. Each test adds those it needs
    // through `source`, `budget` or its own SQL before asking for the view.
    DistributionView() {
        ledger_.account("tbank/salary", "Зарплатная", kSalary)
            .account("alfa/food", "Еда", kFood)
            .account("ozon/fun", "Развлечения", kFun)
            .account("old/acc", "Старый", kOld)
            .account("empty/acc", "Пустой", "40817810000000000009");
        // The alias is the text every `salary` operation begins with, which ties those operations
        // to the party that `source` later marks.
        ledger_.party("ООО Ромашка", {.category = "Зарплата"}).alias("ООО Ромашка", "ЗАРПЛАТА РОМАШКА");
        // One operation gives an account a statement. The archived account gets one too, so its
        // absence from the view can come only from the archiving, while empty/acc is absent for
        // want of a statement.
        ledger_.op(kFun, ymd(2025, 8, 1), -10000, "Оплата в КИНО");
        ledger_.op(kOld, ymd(2025, 8, 1), -10000, "Оплата в ЛАРЕК");
        ledger_.sql("UPDATE account SET archived = 1 WHERE folder = 'old/acc';"
                    "UPDATE account SET position = 1 WHERE folder = 'tbank/salary';");
    }

    // The default is 10000000 kopecks, which the view shows as "100000.00".
    void salary(Day day, std::int64_t kopecks = 10000000) {
        ledger_.op(kSalary, day, kopecks, "ЗАРПЛАТА РОМАШКА " + day::iso(day));
    }
    // `pay_days` is a comma-separated list of days of the month, such as "5,20". Until this runs,
    // the salary is ordinary income and the view has no payouts.
    void source(const std::string& pay_days) {
        ledger_.sql("UPDATE party SET distribute = 1, pay_days = '" + pay_days + "' WHERE label = 'ООО Ромашка'");
    }
    // Both legs carry the same day and amount with opposite signs, and each text names the other
    // account's number. The kind is set on what `op` returns, before `distribution` flushes the
    // ledger.
    void transfer(const char* to, Day day, std::int64_t kopecks) {
        ledger_.op(kSalary, day, -kopecks, "Перевод на " + std::string(to)).kind = statement::OpKind::transfer_out;
        ledger_.op(to, day, kopecks, "Перевод с " + std::string(kSalary)).kind = statement::OpKind::transfer_in;
    }
    // The buffer takes all but the envelope, so savings plan nothing.
    void budget() {
        // A zero balance on September 1st leaves the salary of September 19th as all the money
        // there is: 10000000 kopecks, of which 9000000 are the buffer and 1000000 the envelope,
        // with 0 left over.
        ledger_.snapshot("tbank/salary", ymd(2025, 9, 1), 0);
        ledger_.sql("INSERT INTO budget_account(account, since, role, mode, amount, payouts) VALUES "
                    "('tbank/salary', '2025-01-01', 'income', NULL, 9000000, 'all'),"
                    "('alfa/food', '2025-01-01', 'expense', 'fixed', 1000000, 'all')");
    }

    // Flushes what the test has queued, then calls the command. It throws on a refusal because
    // gtest's ASSERT macros need a void function; a test that expects a refusal calls the command
    // itself.
    json distribution() {
        ledger_.flush();
        Result<std::string> answer = testing::call_command(app_, "distribution", "{}");
        if (!answer) throw std::runtime_error(answer.error());
        return json::parse(*answer);
    }

    // Members are built in this order and destroyed in reverse: the folder comes first since the
    // context and the ledger take its path, and it goes last, after everything that uses it.
    testing::TempDir data_;
    // Today is a fixed Thursday, so the expected weekdays and periods do not depend on when the
    // tests run.
    context::Context context_ = testing::test_context(data_.path(), ymd(2025, 9, 25));
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(DistributionView, WithoutASourceTheNextPlanIsOfTodaysBalances) {
    salary(ymd(2025, 9, 19));
    const json view = distribution();
    EXPECT_EQ(view["today"], "2025-09-25");
    EXPECT_EQ(view["sources"], json::array());
    EXPECT_EQ(view["payouts"], json::array());
    EXPECT_TRUE(view["current"].is_null());
    const json& next = view["next"];
    // With no source there is no pay day to expect, so these keys are present but null, and the
    // plan's day falls back to today.
    for (const char* key : {"source", "nominal", "salary", "fact_to", "available", "income_account"})
        EXPECT_TRUE(next[key].is_null()) << key;
    EXPECT_EQ(next["salary_estimated"], false);
    EXPECT_EQ(next["has_params"], false);
    EXPECT_EQ(next["day"], "2025-09-25");
    EXPECT_EQ(next["before_day"], "2025-09-24");
    EXPECT_EQ(next["lines"], json::array());
    EXPECT_TRUE(state_.cached());
}

TEST_F(DistributionView, NextPayDayOnASundayIsExpectedOnFriday) {
    // Today must move before the view is asked for: on July 10th the June payout is past and the
    // July one still ahead.
    app_.context.today = ymd(2025, 7, 10);
    source("20");
    // An amount other than the default shows that the estimate below is taken from this payout.
    salary(ymd(2025, 6, 20), 8000000);
    const json view = distribution();
    const json& next = view["next"];
    EXPECT_EQ(next["source"], "ООО Ромашка");
    EXPECT_EQ(next["day"], "2025-07-18");
    EXPECT_EQ(next["nominal"], "2025-07-20");
    EXPECT_EQ(next["salary"], "80000.00");  // the latest payout of the same day of the month
    EXPECT_EQ(next["salary_estimated"], true);
    // The day before the payout would be July 17th, still ahead, so today stands in for it. In the
    // test above the day before, September 24th, is already past and is used as it is.
    EXPECT_EQ(next["before_day"], "2025-07-10");
    EXPECT_TRUE(next["fact_to"].is_null());
    ASSERT_EQ(view["payouts"].size(), 1u);
    EXPECT_EQ(view["payouts"][0]["fact_to"], "2025-07-10");
    // The database assigns the party's id, so the expected JSON is built around the stored one.
    const std::int64_t party =
        testing::query_int(ledger_.db(), "SELECT id FROM party WHERE label = 'ООО Ромашка'");
    EXPECT_EQ(view["sources"], json::parse(R"([{"party":)" + std::to_string(party) +
                                           R"(,"label":"ООО Ромашка","days":[20]}])"));
    EXPECT_EQ(view["sources"][0]["days"], json::array({20}));
}

TEST_F(DistributionView, TheLatestPayoutIsCurrentWhileAnEnvelopeIsPending) {
    source("5,20");
    budget();
    // Added oldest first, so the latest-first order below is not just the order of entry.
    // September 20th is a Saturday, hence the payout on Friday the 19th.
    salary(ymd(2025, 8, 20));
    salary(ymd(2025, 9, 19));
    const json view = distribution();
    ASSERT_EQ(view["payouts"].size(), 2u);
    EXPECT_EQ(view["payouts"][0]["day"], "2025-09-19");
    EXPECT_EQ(view["payouts"][1]["day"], "2025-08-20");
    // A payout's facts end the day before the next payout; the latest one's run to today.
    EXPECT_EQ(view["payouts"][1]["fact_to"], "2025-09-18");
    ASSERT_FALSE(view["current"].is_null());
    EXPECT_EQ(view["current"], view["payouts"][0]);
    const json& food = view["current"]["lines"][0];
    EXPECT_EQ(food["name"], "Еда");
    EXPECT_EQ(food["status"], "pending");
    // Nothing has been moved to the food account, so the whole envelope of 1000000 kopecks
    // remains.
    EXPECT_EQ(food["remaining"], "10000.00");
    // The next payout: Sunday October 5th, expected on Friday the 3rd; no statuses.
    EXPECT_EQ(view["next"]["day"], "2025-10-03");
    EXPECT_EQ(view["payouts"][0]["fact_to"], "2025-09-25");
    for (const json& line : view["next"]["lines"]) EXPECT_TRUE(line["status"].is_null()) << line.dump();
}

TEST_F(DistributionView, APayoutWhoseLinesAreDoneIsNotCurrent) {
    source("5,20");
    budget();
    salary(ymd(2025, 9, 19));
    // Exactly the envelope's amount, three days after the payout, which settles the only line that
    // was waiting for money.
    transfer(kFood, ymd(2025, 9, 22), 1000000);
    const json view = distribution();
    EXPECT_TRUE(view["current"].is_null());
    ASSERT_EQ(view["payouts"].size(), 1u);
    std::vector<std::string> statuses;
    for (const json& line : view["payouts"][0]["lines"])
        statuses.push_back(line["kind"].get<std::string>() + " " +
                           (line["status"].is_null() ? "null" : line["status"].get<std::string>()));
    // Savings are done because nothing was planned for them, and the buffer has nothing to move.
    // No line is pending, so no payout is current.
    EXPECT_EQ(statuses, (std::vector<std::string>{"expense done", "buffer stays", "savings done"}));
    // Still the full salary, although 10000.00 has since left the account: the figure is not
    // today's balance.
    EXPECT_EQ(view["payouts"][0]["available"], "100000.00");
}

TEST_F(DistributionView, AccountsWithStatementsShowTheirRowInForce) {
    // For each account or item the row with the latest `since` not after today is in force. So
    // ozon/fun shows its February row instead of January's, and the zero amount from March ends
    // «Старое».
    ledger_.sql("INSERT INTO budget_account(account, since, role, mode, amount, payouts) VALUES "
                "('tbank/salary', '2025-01-01', 'income', NULL, 500000, 'all'),"
                "('tbank/salary', '2025-12-01', 'savings', NULL, NULL, 'all'),"  // not yet in force
                "('ozon/fun', '2025-01-01', 'expense', 'limit', 300000, '10'),"
                "('ozon/fun', '2025-02-01', 'none', NULL, NULL, '05'),"
                "('old/acc', '2025-01-01', 'savings', NULL, NULL, 'all'),"
                "('empty/acc', '2025-01-01', 'savings', NULL, NULL, 'all');"
                "INSERT INTO budget_item(name, since, amount, payout, account) VALUES "
                "('Ипотека', '2025-01-01', 4500000, '05', 'alfa/food'),"
                "('Старое', '2025-01-01', 10000, 'all', NULL), ('Старое', '2025-03-01', 0, 'all', NULL),"
                "('Будущее', '2025-12-01', 10000, 'all', NULL)");
    salary(ymd(2025, 9, 19));
    // Gives the food account a statement. It has no budget row, so it is listed with the defaults:
    // role none, payouts "all" and a null `since`.
    ledger_.op(kFood, ymd(2025, 9, 1), -10000, "Оплата в КАФЕ");
    const json view = distribution();
    EXPECT_EQ(view["accounts"],
              json::parse(R"([)"
                          R"({"account":"alfa/food","name":"Еда","currency":"RUB","role":"none","mode":null,)"
                          R"("amount":null,"payouts":"all","since":null},)"
                          R"({"account":"ozon/fun","name":"Развлечения","currency":"RUB","role":"none","mode":null,)"
                          R"("amount":null,"payouts":"5","since":"2025-02-01"},)"
                          R"({"account":"tbank/salary","name":"Зарплатная","currency":"RUB","role":"income",)"
                          R"("mode":null,"amount":"5000.00","payouts":"all","since":"2025-01-01"}])"));
    // The stored payout '05' is shown as "5", without its leading zero.
    EXPECT_EQ(view["items"], json::parse(R"([{"name":"Ипотека","amount":"45000.00","payout":"5",)"
                                         R"("account":"alfa/food","since":"2025-01-01"}])"));
}

TEST_F(DistributionView, ABadStoredDayEndsTheViewWithItsText) {
    source("5,20");
    budget();
    salary(ymd(2025, 9, 19));
    ledger_.op(kFood, ymd(2025, 9, 1), -10000, "Оплата в КАФЕ");
    // The statement row must be in the database before the UPDATE, which would otherwise match
    // nothing and leave no bad day to meet.
    ledger_.flush();
    ledger_.sql("UPDATE statement SET covered_to = '2025-13-01' WHERE account = 'alfa/food'");
    Result<std::string> answer = testing::call_command(app_, "distribution", "{}");
    ASSERT_FALSE(answer) << *answer;
    EXPECT_TRUE(answer.error().starts_with("не дата 2025-13-01: ")) << answer.error();
    // The period report meets it first, with the same text.
    const ledger::Book book = ledger_.book();
    // The report starts 190 days back, on March 19th, so its period takes in the food account's
    // September statement.
    auto report = ledger::report::build(ledger_.db(), book, day::add_days(ymd(2025, 9, 25), -190), ymd(2025, 9, 25));
    ASSERT_FALSE(report);
    EXPECT_EQ(answer.error(), report.error());
}

}  // namespace
}  // namespace korvelin
