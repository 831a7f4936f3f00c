// Days at the ends of the calendar: the reading commands take days in years 1 to 9999
// only, and a range that ends on the last of them answers like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"
#include "support/must.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "view/account_history.hpp"
#include "view/analytics.hpp"
#include "view/overview.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::must;

constexpr const char* kCard = "40817810000000012345";
constexpr const char* kOutside = "год вне 1–9999";

class FarDays : public ::testing::Test {
protected:
    FarDays() {
        ledger_.account("t-bank/karta", "Карта", kCard);
        ledger_.op(kCard, day::from_ymd(2024, 3, 2), -12000, "МАГАЗИН РОМАШКА");
        ledger_.op(kCard, day::from_ymd(9999, 12, 15), -50000, "МАГАЗИН В КОНЦЕ ВРЕМЁН");
        ledger_.flush();
        book_ = ledger_.book();
        app_.context.today = day::from_ymd(2024, 4, 10);
    }
    ~FarDays() override { app_.context.today = std::nullopt; }

    Result<std::string> answer(std::string_view name, const json& args) {
        return testing::call_command(app_, name, args.dump());
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    testing::TestLedger ledger_{data_.path()};
    ledger::Book book_;
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

// Each day as the first and as the last of the range of every reading command that
// takes days; the operations feed carries its days inside its query.
TEST_F(FarDays, ReadingCommandsRefuseYearsOutsideOneTo9999) {
    const std::vector<std::pair<std::string, std::string>> days = {
        {"+32767-12-31", kOutside},
        {"+32767-12-29", kOutside},
        {"-0001-01-01", kOutside},
        {"0000-12-31", kOutside},
        {"+10000-01-01", kOutside},
        // Five digits without a sign are not a year of the form at all.
        {"10000-01-01", "недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
    };
    const auto period = [](const char* first, const char* second, const std::string& far, bool far_first) {
        return far_first ? json{{first, far}, {second, "2024-03-31"}} : json{{first, "2024-03-01"}, {second, far}};
    };
    for (const auto& [text, reason] : days) {
        const std::string expected = "не дата " + text + ": " + reason;
        for (const bool far_first : {false, true}) {
            json history = period("from", "to", text, far_first);
            history["account"] = "t-bank/karta";
            const std::vector<std::pair<std::string, json>> calls = {
                {"history", history},
                {"analytics", period("start", "end", text, far_first)},
                {"overview", period("start", "end", text, far_first)},
                {"operations", {{"query", period("start", "end", text, far_first)}}},
            };
            for (const auto& [command, args] : calls) {
                const Result<std::string> got = answer(command, args);
                ASSERT_FALSE(got) << command << " " << args << " answered " << got->substr(0, 200);
                EXPECT_EQ(got.error(), expected) << command << " " << args;
            }
        }
    }
    // The refusals came after the book was built, and did not spoil it.
    EXPECT_TRUE(state_.cached());
    EXPECT_EQ(state_.book_loads(), 1);
}

// A day that is no day, in any argument of any reading command that takes days: the
// refusal says so in Russian, with the shape a day has, and no word of English.
TEST_F(FarDays, ADayThatIsNoDayIsRefusedInRussianWords) {
    const std::vector<std::pair<std::string, std::string>> days = {
        {"", "не дата: пусто, нужен вид ГГГГ-ММ-ДД"},
        {"31.12", "не дата 31.12: недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
        {"2025-02-30", "не дата 2025-02-30: такого дня нет в календаре"},
        {"2025-01", "не дата 2025-01: не хватает знаков, нужен вид ГГГГ-ММ-ДД"},
        {"2025-01-01T00:00", "не дата 2025-01-01T00:00: лишние знаки в конце, нужен вид ГГГГ-ММ-ДД"},
        {"tomorrow", "не дата tomorrow: недопустимый знак, нужен вид ГГГГ-ММ-ДД"},
    };
    const auto english = [](const std::string& text, const std::string& day) {
        // The text of the day itself may be in any letters; the words around it may not.
        std::string words = text;
        if (!day.empty())
            for (std::size_t at = words.find(day); at != std::string::npos; at = words.find(day)) words.erase(at, day.size());
        return std::any_of(words.begin(), words.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    };
    for (const auto& [text, refusal] : days) {
        for (const bool bad_first : {false, true}) {
            const auto period = [&](const char* first, const char* second) {
                return bad_first ? json{{first, text}, {second, "2024-03-31"}} : json{{first, "2024-03-01"}, {second, text}};
            };
            json history = period("from", "to");
            history["account"] = "t-bank/karta";
            json statements = period("start", "end");
            statements["account"] = "t-bank/karta";
            const std::vector<std::pair<std::string, json>> calls = {
                {"history", history},
                {"analytics", period("start", "end")},
                {"overview", period("start", "end")},
                {"operations", {{"query", period("start", "end")}}},
                {"statements", statements},
                {"statements", period("start", "end")},
            };
            for (const auto& [command, args] : calls) {
                const Result<std::string> got = answer(command, args);
                ASSERT_FALSE(got) << command << " " << args;
                EXPECT_EQ(got.error(), refusal) << command << " " << args;
                EXPECT_FALSE(english(got.error(), text)) << got.error();
            }
        }
    }
}

// December of the last year: one month, with its operation, in every command.
TEST_F(FarDays, TheLastMonthOfTheLastYearAnswers) {
    const Day first = day::from_ymd(9999, 12, 1);
    const Day last = day::from_ymd(9999, 12, 31);
    const json period = {{"start", "9999-12-01"}, {"end", "9999-12-31"}};

    const Result<std::string> analytics = answer("analytics", period);
    ASSERT_TRUE(analytics) << analytics.error();
    EXPECT_EQ(*analytics, records::to_json(must(view::analytics::build(ledger_.db(), book_, first, last))));
    const json months = json::parse(*analytics)["months"];
    ASSERT_EQ(months.size(), 1u) << months;
    EXPECT_EQ(months[0]["month"], "9999-12");
    EXPECT_EQ(months[0]["end"], "9999-12-31");
    EXPECT_EQ(months[0]["spending_rub"], "500.00");

    const Result<std::string> overview = answer("overview", period);
    ASSERT_TRUE(overview) << overview.error();
    EXPECT_EQ(*overview, records::to_json(must(view::overview::build(ledger_.db(), book_, context::today(app_.context), first, last))));

    const Result<std::string> operations = answer("operations", {{"query", period}});
    ASSERT_TRUE(operations) << operations.error();
    const json page = json::parse(*operations);
    EXPECT_EQ(page["total"], 1) << page;

    const Result<std::string> history =
        answer("history", {{"account", "t-bank/karta"}, {"from", "9999-12-01"}, {"to", "9999-12-31"}});
    ASSERT_TRUE(history) << history.error();
    EXPECT_EQ(*history, records::to_json(must(view::accounts::history(ledger_.db(), "t-bank/karta", first, last))));
    const json rows = json::parse(*history);
    ASSERT_EQ(rows.size(), 31u);
    EXPECT_EQ(rows.back()["day"], "9999-12-31");

    // And the first month of the first year.
    const Result<std::string> earliest = answer("analytics", {{"start", "0001-01-01"}, {"end", "0001-01-31"}});
    ASSERT_TRUE(earliest) << earliest.error();
    EXPECT_EQ(*earliest, records::to_json(must(view::analytics::build(ledger_.db(), book_, day::from_ymd(1, 1, 1),
                                                                      day::from_ymd(1, 1, 31)))));
}

}  // namespace
}  // namespace korvelin
