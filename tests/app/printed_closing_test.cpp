// An account whose only statement printed a closing that nothing could check yet (an OFX
// month with no month before it) shows that closing, marked, instead of no balance; once a
// month joins it, the balance stands and the mark goes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bank_file_commands.hpp"
#include "support/sheet_files.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

using PrintedClosing = testing::BankFileCommands;

// The one account of the data folder as the overview lists it.
json account_row(const json& overview) {
    if (!overview.contains("accounts") || overview["accounts"].size() != 1) return overview;
    return overview["accounts"][0];
}

TEST_F(PrintedClosing, AnUncheckedClosingStandsOnTheAccountUntilAMonthJoinsIt) {
    const json january = bring("jan.ofx", testing::ofx_month_bytes(testing::ofx_month(1, "10000.00")), "Зарубежный");
    ASSERT_EQ(january["level"], "none") << january;
    const json first = account_row(call("overview", {{"start", "2024-01-01"}, {"end", "2024-01-31"}}));
    EXPECT_EQ(first["balance"], nullptr) << first;
    EXPECT_EQ(first["printed_closing"], "12500.00");
    EXPECT_EQ(first["printed_on"], "2024-01-31");

    const json february = import("feb.ofx", testing::ofx_month_bytes(testing::ofx_month(2, "12500.00")));
    ASSERT_EQ(february["level"], "joined") << february;
    const json joined = account_row(call("overview", {{"start", "2024-02-01"}, {"end", "2024-02-29"}}));
    EXPECT_EQ(joined["balance"], "15000.00") << joined;
    EXPECT_EQ(joined["printed_closing"], nullptr);
    EXPECT_EQ(joined["printed_on"], nullptr);
}

}  // namespace
}  // namespace korvelin
