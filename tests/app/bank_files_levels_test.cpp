// Every level stands for a check that ran: typed balances checked as an import with them
// would be, a balance column that compared nothing stored below `balance`, and months
// brought in out of order joined as each gap fills.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bank_file_commands.hpp"
#include "support/bank_files.hpp"
#include "support/sheet_files.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

using BankFileLevels = testing::BankFileCommands;

json balances(const std::string& opening, const std::string& closing) {
    return {{"opening", opening}, {"closing", closing}};
}

TEST_F(BankFileLevels, StatementCheckRunsTheImportsChecks) {
    // January and February by OFX end on 5 000.00; March's CSV (net −1 500.00) is stored unchecked.
    ASSERT_EQ(bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")), "Счёт")["ok"], true);
    ASSERT_EQ(import("feb.ofx", testing::ofx_month_bytes(testing::ofx_month(2, "2500.00")))["level"], "joined");
    ASSERT_FALSE(save(testing::tbank_profile("Счёт CSV", testing::kOfxAccount)).contains("refused"));
    ASSERT_EQ(import("march.csv", testing::tbank_csv())["level"], "none");
    const std::int64_t march = count("SELECT id FROM statement WHERE period_from = '2024-03-01'");
    // An opening a thousand off February's closing is refused as the import refuses it.
    EXPECT_EQ(call("statement_check", {{"id", march}, {"balances", balances("4000.00", "2500.00")}})["refused"],
              "не сходится");
    EXPECT_EQ(text("SELECT level FROM statement WHERE id = " + std::to_string(march)), "none");
    const json raised = call("statement_check", {{"id", march}, {"balances", balances("5000.00", "3500.00")}});
    ASSERT_FALSE(raised.contains("refused")) << raised;
    EXPECT_EQ(raised["level"], "typed");
    EXPECT_EQ(call("statement_check", {{"id", march}, {"balances", balances("5000.00", "3500.00")}})["refused"],
              "выписка уже сверена");
}

TEST_F(BankFileLevels, StatementCheckKeepsTheNoteAndThePrintedClosing) {
    ASSERT_FALSE(save(testing::vtb_profile()).contains("refused"));
    // Its printed income is a kopeck off: stored unchecked, the difference noted.
    const json unchecked = bring("vtb.csv", testing::vtb_csv("82 604,02"), "ВТБ", {{"accept_unchecked", true}});
    ASSERT_EQ(unchecked["level"], "none") << unchecked;
    const std::string note = "не сходится: поступления по операциям 82604.01, в файле 82604.02";
    ASSERT_EQ(text("SELECT note FROM statement"), note);
    const std::int64_t id = count("SELECT id FROM statement");
    // Balances that meet its rows but not the closing it printed.
    EXPECT_EQ(call("statement_check", {{"id", id}, {"balances", balances("0.00", "81369.45")}})["refused"],
              "не сходится: введён исходящий остаток 81369.45, в файле 91369.45");
    EXPECT_EQ(text("SELECT level FROM statement"), "none");
    EXPECT_EQ(text("SELECT note FROM statement"), note);
    const json raised = call("statement_check", {{"id", id}, {"balances", balances("10000.00", "91369.45")}});
    ASSERT_FALSE(raised.contains("refused")) << raised;
    EXPECT_EQ(raised["level"], "typed");
    EXPECT_EQ(text("SELECT note FROM statement"), note);
}

TEST_F(BankFileLevels, ABalanceColumnOfOneRowIsNotBalance) {
    ASSERT_FALSE(save(testing::chain_profile()).contains("refused"));
    // A deposit's month: one row of interest and the balance after it.
    const std::string interest = testing::encoded(
        testing::csv_text({{"Дата", "Сумма", "Остаток", "Описание"}, {"31.05.2024", "412,50", "100 412,50", "Проценты"}},
                          ';'),
        testing::FixtureEncoding::windows1251);
    const json reply = bring("interest.csv", interest, "Вклад");
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["level"], "none");
}

TEST_F(BankFileLevels, OfxMonthsOutOfOrderAreJoinedWhenTheGapFills) {
    ASSERT_EQ(bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")), "Счёт")["level"], "none");
    // March before February: nothing to join it to yet.
    const std::string march = testing::ofx_month_bytes(testing::ofx_month(3, "5000.00"));
    ASSERT_EQ(import("mar.ofx", march)["level"], "none");
    const json february = import("feb.ofx", testing::ofx_month_bytes(testing::ofx_month(2, "2500.00")));
    ASSERT_EQ(february["level"], "joined") << february;
    EXPECT_EQ(february["message"].get<std::string>().find("; сверены по ней выписки, ждавшие её: 1"),
              february["message"].get<std::string>().size() - std::string("; сверены по ней выписки, ждавшие её: 1").size())
        << february;
    EXPECT_EQ(text("SELECT level || ' ' || opening || ' ' || closing FROM statement WHERE period_from = '2024-03-01'"),
              "joined 500000 750000");
    // March again answers the level it holds.
    const json again = import("mar.ofx", march);
    EXPECT_EQ(again["known"], true) << again;
    EXPECT_EQ(again["level"], "joined");
}

TEST_F(BankFileLevels, AFileStoredBeforeAnswersItsStoredLevel) {
    ASSERT_EQ(bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")), "Счёт")["level"], "none");
    const std::string march = testing::ofx_month_bytes(testing::ofx_month(3, "5000.00"));
    ASSERT_EQ(import("mar.ofx", march)["level"], "none");
    const json again = import("mar.ofx", march);
    EXPECT_EQ(again["known"], true);
    EXPECT_EQ(again["level"], "none");
}

}  // namespace
}  // namespace korvelin
