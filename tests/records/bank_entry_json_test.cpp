// `banks` as the interface reads it: the window state by name, jobs without the account
// number they are ordered by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/bank_entry.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

TEST(BankEntryJson, ClosedWindowStillListsJobsAndSkipped) {
    BankEntry entry{"t-bank", "Т-Банк", BankWindowState::Closed,
                    {FetchJob{"t-bank/main", "Основной", "2024-03-01", "2024-03-20",
                              "40817810000000000001"}},
                    {"Вклад: нет номера счёта"}};
    EXPECT_EQ(to_json(std::vector<BankEntry>{entry}),
              R"([{"id":"t-bank","title":"Т-Банк","state":"closed","jobs":[{"account":"t-bank/main","name":"Основной",)"
              R"("from":"2024-03-01","to":"2024-03-20"}],"skipped":["Вклад: нет номера счёта"]}])");
}

TEST(BankEntryJson, WindowStatesByName) {
    EXPECT_EQ(to_json(BankWindowState::Closed), R"("closed")");
    EXPECT_EQ(to_json(BankWindowState::Login), R"("login")");
    EXPECT_EQ(to_json(BankWindowState::Ready), R"("ready")");
}

}  // namespace
}  // namespace korvelin::records
