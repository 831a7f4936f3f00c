// Arguments whose cost grows with them are bounded where the command reads them: a
// period at 200 years, a new party's label at 200 characters (counted as characters,
// not bytes). What is already stored stays usable.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "store/query.hpp"
#include "support/must.hpp"
#include "support/seeded_world.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "support/timing.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

constexpr const char* kCard = "40817810000000012345";
constexpr const char* kTooLongPeriod = "период длиннее 200 лет";
constexpr const char* kTooLongLabel = "метка длиннее 200 знаков";

// `count` Cyrillic letters: two bytes each, so a bound counted in bytes shows.
std::string letters(std::size_t count, std::string_view last = "я") {
    std::string text;
    for (std::size_t i = 1; i < count; ++i) text += "я";
    return text += last;
}

class ArgumentBounds : public ::testing::Test {
protected:
    ArgumentBounds() {
        ledger_.account("t-bank/karta", "Карта", kCard).owner("Я");
        ledger_.party(stored_label_).alias(stored_label_, "МАГАЗИН РОМАШКА");
        ledger_.op(kCard, day::from_ymd(2024, 3, 2), -12000, "МАГАЗИН РОМАШКА");
        ledger_.op(kCard, day::from_ymd(2024, 3, 3), -30000, "Перевод по договору № 1234567890 Иванов И.");
        ledger_.op(kCard, day::from_ymd(2024, 3, 4), -5000, "КАФЕ ЛАНДЫШ");
        ledger_.flush();
        app_.context.today = day::from_ymd(2024, 4, 10);
    }

    Result<std::string> answer(std::string_view name, const json& args) {
        return testing::call_command(app_, name, args.dump());
    }
    Result<std::string> edit(const json& record) { return answer("registry_edit", {{"edit", record}}); }
    std::int64_t count(std::string_view sql) {
        return std::get<0>(testing::must(store::query_rows<std::int64_t>(ledger_.db(), sql)).front());
    }
    std::int64_t stored_id() {
        return std::get<0>(testing::must(store::query_rows<std::int64_t>(
                                              ledger_.db(), "SELECT id FROM party WHERE label = ?", stored_label_))
                               .front());
    }

    // A label stored before labels were bounded, or by another program.
    const std::string stored_label_ = letters(300);
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener.read};
    commands::App app_{.context = context_, .state = &state_, .emit = {}};
};

// The four commands that take a period, each with its start and end.
std::vector<std::pair<std::string, json>> period_calls(const std::string& start, const std::string& end) {
    const json period = {{"start", start}, {"end", end}};
    return {
        {"overview", period},
        {"analytics", period},
        {"operations", {{"query", period}}},
        {"history", {{"account", "t-bank/karta"}, {"from", start}, {"to", end}}},
    };
}

// Two hundred years and a day is refused before anything is counted; two hundred years
// exactly is answered.
TEST_F(ArgumentBounds, APeriodIsBoundedAtTwoHundredYears) {
    ASSERT_TRUE(answer("overview", {{"start", "2024-03-01"}, {"end", "2024-03-31"}}));  // the book is built
    const std::vector<std::pair<std::string, std::string>> too_long = {
        {"2000-01-01", "2200-01-02"},
        {"2000-01-01", "9999-12-31"},
        {"0001-01-01", "9999-12-31"},
        {"2000-02-29", "2200-03-01"},  // 2200 has no 29 February: its 200 years end on the 28th
    };
    for (const auto& [start, end] : too_long) {
        for (const auto& [command, args] : period_calls(start, end)) {
            const auto before = testing::process_cpu_time();
            const Result<std::string> got = answer(command, args);
            const auto spent = testing::process_cpu_time() - before;
            ASSERT_FALSE(got) << command << " " << args << " answered " << got->substr(0, 200);
            EXPECT_EQ(got.error(), kTooLongPeriod) << command << " " << args;
            EXPECT_LT(spent, testing::cpu_bound(std::chrono::seconds(1))) << command << " " << args;
            std::printf("[ figure ] %s %s..%s refused after %lld µs of processor time\n", command.c_str(),
                        start.c_str(), end.c_str(),
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(spent).count()));
        }
    }
    for (const auto& [start, end] : {std::pair{"2000-01-01", "2200-01-01"}, std::pair{"2000-02-29", "2200-02-28"}}) {
        for (const auto& [command, args] : period_calls(start, end)) {
            const Result<std::string> got = answer(command, args);
            EXPECT_TRUE(got) << command << " " << args << ": " << got.error();
        }
    }
    EXPECT_EQ(state_.book_loads(), 1);
}

// The seeded world stretched to 1,200 months spans a century: all of it, from the start
// of the interface's "all time", is answered; from its first day, 200 years and a day is not.
TEST_F(ArgumentBounds, TheLongestWorldsWholeHistoryAnswers) {
    testing::TempDir world;
    testing::WorldSize size = testing::kLargeWorld;
    size.months = 1200;
    testing::build_world(world.path(), size);
    context::Context context = testing::test_context(world.path(), day::from_ymd(2124, 1, 2));
    state::AppState state{context.data.database, context.opener.read};
    const commands::App app{.context = context, .state = &state, .emit = {}};

    const Result<std::string> whole = testing::call_command(
        app, "history", json{{"account", "alfa/schet-2"}, {"from", "2000-01-01"}, {"to", "2124-01-01"}}.dump());
    ASSERT_TRUE(whole) << whole.error();
    const json rows = json::parse(*whole);
    ASSERT_EQ(rows.size(), day::days_between(day::from_ymd(2000, 1, 1), day::from_ymd(2124, 1, 1)) + 1);
    EXPECT_EQ(rows.back()["day"], "2124-01-01");
    EXPECT_TRUE(rows.back().contains("balance")) << rows.back();

    const Result<std::string> longer = testing::call_command(
        app, "history", json{{"account", "alfa/schet-2"}, {"from", "2024-01-01"}, {"to", "2224-01-02"}}.dump());
    ASSERT_FALSE(longer) << longer->substr(0, 200);
    EXPECT_EQ(longer.error(), kTooLongPeriod);
}

// A label naming a new party, or renaming one, over 200 characters is refused by the
// previews and the edits alike, and nothing is written; 200 are taken.
TEST_F(ArgumentBounds, ALabelIsBoundedAtTwoHundredCharacters) {
    const std::int64_t parties = count("SELECT count(*) FROM party");
    const std::int64_t aliases = count("SELECT count(*) FROM alias");
    const std::string too_long = letters(201);
    const std::int64_t stored = stored_id();
    const std::vector<std::pair<std::string, json>> calls = {
        {"mark_preview", {{"label", too_long}, {"pattern", "КАФЕ ЛАНДЫШ"}}},
        {"untracked_preview", {{"label", too_long}, {"pattern", "1234567890"}}},
        {"registry_edit", {{"edit", {{"op", "mark"}, {"label", too_long}, {"pattern", "КАФЕ ЛАНДЫШ"}}}}},
        {"registry_edit",
         {{"edit", {{"op", "mark_untracked"}, {"label", too_long}, {"bank", "rshb"}, {"pattern", "1234567890"}}}}},
        {"registry_edit", {{"edit", {{"op", "add_party"}, {"label", too_long}, {"incoming", "income"}}}}},
        {"registry_edit",
         {{"edit", {{"op", "update_party"}, {"id", stored}, {"label", too_long}, {"incoming", "income"}}}}},
    };
    for (const auto& [command, args] : calls) {
        const Result<std::string> got = answer(command, args);
        ASSERT_FALSE(got) << command << " " << args.dump().substr(0, 120) << " answered " << *got;
        EXPECT_EQ(got.error(), kTooLongLabel) << command << " " << args.dump().substr(0, 120);
    }
    // White space around it is not counted, as it is not stored.
    EXPECT_TRUE(answer("mark_preview", {{"label", "  " + letters(200) + "  "}, {"pattern", "КАФЕ ЛАНДЫШ"}}));
    EXPECT_EQ(count("SELECT count(*) FROM party"), parties);
    EXPECT_EQ(count("SELECT count(*) FROM alias"), aliases);
    EXPECT_EQ(count("SELECT count(*) FROM party WHERE length(label) > 300"), 0);

    EXPECT_TRUE(answer("mark_preview", {{"label", letters(200, "a")}, {"pattern", "КАФЕ ЛАНДЫШ"}}));
    EXPECT_TRUE(answer("untracked_preview", {{"label", letters(200, "a")}, {"pattern", "1234567890"}}));
    const std::vector<json> edits = {
        {{"op", "mark"}, {"label", letters(200, "a")}, {"pattern", "КАФЕ ЛАНДЫШ"}},
        {{"op", "mark_untracked"}, {"label", letters(200, "b")}, {"bank", "rshb"}, {"pattern", "1234567890"}},
        {{"op", "add_party"}, {"label", letters(200, "c")}, {"incoming", "income"}},
        {{"op", "update_party"}, {"id", stored}, {"label", letters(200, "d")}, {"incoming", "income"}},
    };
    for (const json& record : edits) {
        const Result<std::string> got = edit(record);
        EXPECT_TRUE(got) << record.dump().substr(0, 120) << ": " << got.error();
    }
    for (const char* last : {"a", "b", "c", "d"})
        EXPECT_EQ(count(("SELECT count(*) FROM party WHERE label = '" + letters(200, last) + "'").c_str()), 1) << last;
}

// A party whose label is already longer is chosen by it as before, and keeps it; the
// same label a letter longer names a new party, and is refused.
TEST_F(ArgumentBounds, ALongerLabelAlreadyStoredIsKept) {
    const std::int64_t stored = stored_id();
    const Result<std::string> longer = edit({{"op", "mark"}, {"label", stored_label_ + "я"}, {"pattern", "КАФЕ ЛАНДЫШ"}});
    ASSERT_FALSE(longer) << *longer;
    EXPECT_EQ(longer.error(), kTooLongLabel);
    const Result<std::string> preview =
        answer("mark_preview", {{"label", stored_label_}, {"pattern", "КАФЕ ЛАНДЫШ"}});
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(json::parse(*preview)["gain"], 1);
    EXPECT_TRUE(answer("untracked_preview", {{"label", stored_label_}, {"pattern", "1234567890"}}));

    Result<std::string> marked = edit({{"op", "mark"}, {"label", stored_label_}, {"pattern", "КАФЕ ЛАНДЫШ"}});
    ASSERT_TRUE(marked) << marked.error();
    EXPECT_EQ(json::parse(*marked)["op"], "delete_alias") << *marked;
    Result<std::string> untracked =
        edit({{"op", "mark_untracked"}, {"label", stored_label_}, {"bank", "rshb"}, {"pattern", "1234567890"}});
    ASSERT_TRUE(untracked) << untracked.error();
    Result<std::string> updated =
        edit({{"op", "update_party"}, {"id", stored}, {"label", stored_label_}, {"incoming", "refund"}});
    ASSERT_TRUE(updated) << updated.error();

    EXPECT_EQ(count("SELECT count(*) FROM party WHERE length(label) = 300 AND incoming = 'refund' AND untracked = 1"), 1);
    EXPECT_EQ(count(("SELECT count(*) FROM alias WHERE party = " + std::to_string(stored)).c_str()), 3);
}

}  // namespace
}  // namespace korvelin
