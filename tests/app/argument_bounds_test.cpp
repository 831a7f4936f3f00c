// Arguments whose cost grows with them are bounded where the command reads them: a
// period at 200 years, a new party's label and a new name at 200 characters, a note at
// 2,000 (counted as characters, not bytes), a pattern at 1,000 characters and a second
// of processor time. What is already stored stays usable.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "records/edit.hpp"
#include "state/app_state.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "store/undo.hpp"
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
constexpr const char* kTooLongName = "название длиннее 200 знаков";
constexpr const char* kTooLongNote = "заметка длиннее 2000 знаков";
constexpr const char* kTooLongPattern = "шаблон длиннее 1000 знаков";
constexpr const char* kTooComplex = "шаблон слишком сложный: проверка заняла больше 1 с";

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
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

// Every way a user gives a pattern: the three previews and the four edits that save one.
std::vector<std::pair<std::string, json>> pattern_calls(const std::string& pattern, std::int64_t category,
                                                        std::int64_t party) {
    return {
        {"category_rule_preview", {{"category", category}, {"pattern", pattern}}},
        {"mark_preview", {{"label", "Ромашка"}, {"pattern", pattern}}},
        {"untracked_preview", {{"label", "Василёк"}, {"pattern", pattern}}},
        {"registry_edit", {{"edit", {{"op", "add_category_rule"}, {"category", category}, {"pattern", pattern}}}}},
        {"registry_edit",
         {{"edit", {{"op", "add_alias"}, {"party", party}, {"contract", nullptr}, {"pattern", pattern}}}}},
        {"registry_edit", {{"edit", {{"op", "mark"}, {"label", "Ромашка"}, {"pattern", pattern}}}}},
        {"registry_edit",
         {{"edit", {{"op", "mark_untracked"}, {"label", "Василёк"}, {"bank", "rshb"}, {"pattern", pattern}}}}},
    };
}

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

long long micros(std::chrono::nanoseconds spent) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(spent).count());
}

// The five commands that take a period, each with its start and end.
std::vector<std::pair<std::string, json>> period_calls(const std::string& start, const std::string& end) {
    const json period = {{"start", start}, {"end", end}};
    return {
        {"overview", period},
        {"analytics", period},
        {"operations", {{"query", period}}},
        {"history", {{"account", "t-bank/karta"}, {"from", start}, {"to", end}}},
        {"statements", {{"account", nullptr}, {"start", start}, {"end", end}}},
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
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};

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

// A pattern of more than 1,000 characters is refused by every preview and every edit
// before any search, nothing written; 1,000 are taken.
TEST_F(ArgumentBounds, APatternIsBoundedAtAThousandCharacters) {
    ASSERT_TRUE(answer("overview", {{"start", "2024-03-01"}, {"end", "2024-03-31"}}));  // the book is built
    const std::int64_t category = count("SELECT min(id) FROM category");
    const std::int64_t party = stored_id();
    const std::string rules = "SELECT count(*) FROM category_rule";
    const std::string aliases = "SELECT count(*) FROM alias";
    const std::int64_t rules_before = count(rules.c_str());
    const std::int64_t aliases_before = count(aliases.c_str());
    const std::string pasted = "re:" + repeated("(a|a)*", 3333);  // 20,001 characters
    for (const std::string& pattern : {pasted, "re:" + letters(998), letters(1001)}) {
        for (const auto& [command, args] : pattern_calls(pattern, category, party)) {
            const auto before = testing::process_cpu_time();
            const Result<std::string> got = answer(command, args);
            const auto spent = testing::process_cpu_time() - before;
            ASSERT_FALSE(got) << command << " " << args.dump().substr(0, 120) << " answered " << *got;
            EXPECT_EQ(got.error(), kTooLongPattern) << command << " " << args.dump().substr(0, 120);
            EXPECT_LT(spent, testing::cpu_bound(std::chrono::milliseconds(10))) << command;
            if (pattern == pasted)
                std::printf("[ figure ] %s of the pasted 20,001 characters refused after %lld µs\n", command.c_str(),
                            micros(spent));
        }
    }
    EXPECT_EQ(count(rules.c_str()), rules_before);
    EXPECT_EQ(count(aliases.c_str()), aliases_before);

    // A thousand characters, "re:" among them, are taken everywhere.
    for (const auto& [command, args] : pattern_calls("re:" + letters(997), category, party)) {
        const Result<std::string> got = answer(command, args);
        EXPECT_TRUE(got) << command << ": " << got.error();
    }
    EXPECT_EQ(count(rules.c_str()), rules_before + 1);
    EXPECT_EQ(count("SELECT count(*) FROM alias WHERE length(pattern) = 1000"), 3);
}

// A pattern whose searches backtrack without end costs a preview, and the check before
// it is saved, about a second of processor time over the hundred thousand operations of
// the large world: it is answered or refused, and a refused one is not saved.
TEST(ArgumentBoundsLargeWorld, ACatastrophicPatternIsAnsweredOrRefusedWithinASecond) {
    testing::TempDir world;
    testing::build_world(world.path(), testing::kLargeWorld);
    const context::Context context = testing::test_context(world.path(), day::from_ymd(2029, 1, 2));
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};
    store::Connection db = testing::must(store::schema::open(context.data.database));
    auto count = [&](std::string_view sql) {
        return std::get<0>(testing::must(store::query_rows<std::int64_t>(db, sql)).front());
    };
    const std::int64_t category = count("SELECT min(id) FROM category");
    const std::int64_t party = count("SELECT min(id) FROM party WHERE owner = 0");
    ASSERT_TRUE(testing::call_command(app, "overview", json{{"start", "2028-12-01"}, {"end", "2028-12-31"}}.dump()));

    // An ordinary pattern's previews are answered: what they cost grows with the book,
    // not with the pattern, and the budget counts only the pattern's own searches.
    std::chrono::nanoseconds ordinary{0};
    for (const std::string& pattern : {std::string("магазин"), std::string(R"(re:магазин \d+)")}) {
        const auto calls = pattern_calls(pattern, category, party);
        for (auto call = calls.begin(); call != calls.begin() + 3; ++call) {
            const auto before = testing::process_cpu_time();
            const Result<std::string> got = testing::call_command(app, call->first, call->second.dump());
            const auto spent = testing::process_cpu_time() - before;
            ordinary = std::max(ordinary, std::chrono::duration_cast<std::chrono::nanoseconds>(spent));
            EXPECT_TRUE(got) << call->first << " " << pattern << ": " << got.error();
            std::printf("[ figure ] %s of \"%s\" answered after %lld µs of processor time\n", call->first.c_str(),
                        pattern.c_str(), micros(spent));
        }
    }

    const std::string catastrophic = "re:" + repeated(R"((\w+\s?)*)", 110) + "!$";  // 994 characters
    for (const std::string& pattern : {std::string(R"(re:(\w+\s?)+$)"), catastrophic}) {
        for (const auto& [command, args] : pattern_calls(pattern, category, party)) {
            const std::int64_t rules = count("SELECT count(*) FROM category_rule");
            const std::int64_t aliases = count("SELECT count(*) FROM alias");
            const auto before = testing::process_cpu_time();
            const Result<std::string> got = testing::call_command(app, command, args.dump());
            const auto spent = testing::process_cpu_time() - before;
            if (!got) {
                EXPECT_EQ(got.error(), kTooComplex) << command << " " << pattern.substr(0, 20);
                EXPECT_EQ(count("SELECT count(*) FROM category_rule"), rules) << command;
                EXPECT_EQ(count("SELECT count(*) FROM alias"), aliases) << command;
            }
            // The budget, and what follows it once it is spent, beyond the preview's own work.
            EXPECT_LT(spent, ordinary + testing::cpu_bound(std::chrono::milliseconds(1500)))
                << command << " " << pattern.substr(0, 20);
            std::printf("[ figure ] %s of %zu characters %s after %lld µs of processor time\n", command.c_str(),
                        pattern.size(), got ? "answered" : "refused", micros(spent));
        }
    }
}

// A rule tried before is bounded again: its compiled copy, shared since from the cache of
// compiled patterns, counts against every later budget, in its preview as on saving. Each
// of the two thousand long descriptions here takes the pattern to the engine's limit,
// which grows with the text: some 4 ms a description here, eight times the budget over
// them all, so that a machine several times as fast is still refused. An ordinary
// pattern's preview comes first: what is timed is the pattern's work, not the book's build
// and classification, which the first preview of any pattern would make.
TEST_F(ArgumentBounds, ARuleTriedAgainIsBoundedAgain) {
    const std::string description = repeated("слово ", 800) + "конец.";
    for (int i = 0; i < 2000; ++i) ledger_.op(kCard, day::from_ymd(2024, 1, 1 + i % 28), -100 - i, description);
    ledger_.flush();
    const std::int64_t category = count("SELECT min(id) FROM category");
    const std::int64_t rules = count("SELECT count(*) FROM category_rule");
    const std::string pattern = R"(re:(\w+\s?)+$)";
    ASSERT_TRUE(answer("category_rule_preview", {{"category", category}, {"pattern", "конец"}}));
    const std::vector<std::pair<std::string, json>> calls = {
        {"category_rule_preview", {{"category", category}, {"pattern", pattern}}},
        {"category_rule_preview", {{"category", category}, {"pattern", pattern}}},
        {"registry_edit", {{"edit", {{"op", "add_category_rule"}, {"category", category}, {"pattern", pattern}}}}},
    };
    for (const auto& [command, args] : calls) {
        const auto before = testing::process_cpu_time();
        const Result<std::string> got = answer(command, args);
        const auto spent = testing::process_cpu_time() - before;
        std::printf("[ figure ] %s %s after %lld µs of processor time\n", command.c_str(), got ? "answered" : "refused",
                    micros(spent));
        ASSERT_FALSE(got) << command << " answered " << got->substr(0, 200);
        EXPECT_EQ(got.error(), kTooComplex) << command;
        EXPECT_LT(spent, testing::cpu_bound(std::chrono::milliseconds(2500))) << command;
    }
    EXPECT_EQ(count("SELECT count(*) FROM category_rule"), rules);
}

// A new account, contract or category name of more than 200 characters is refused and
// nothing is written; 200 are taken; a longer one already stored is kept when sent back
// unchanged, and undoing a category's deletion brings it back as stored.
TEST_F(ArgumentBounds, ANameIsBoundedAtTwoHundredCharacters) {
    const std::string stored_name = letters(300, "ж");
    ledger_.account("t-bank/dlinny", stored_name, "40817810000000099999");
    ledger_.category(stored_name, "spending");
    const std::int64_t stored_category = count("SELECT max(id) FROM category");
    const std::string accounts = "SELECT count(*) FROM account";
    const std::string categories = "SELECT count(*) FROM category";
    const std::int64_t accounts_before = count(accounts.c_str());
    const std::int64_t categories_before = count(categories.c_str());

    const std::string too_long = letters(201, "a");
    for (const json& record : {
             json{{"op", "rename_account"}, {"folder", "t-bank/karta"}, {"name", too_long}},
             json{{"op", "rename_account"}, {"folder", "t-bank/karta"}, {"name", stored_name}},  // another's
             json{{"op", "add_category"}, {"name", too_long}, {"kind", "spending"}},
             json{{"op", "update_category"}, {"id", stored_category}, {"name", too_long}, {"kind", "spending"}},
         }) {
        const Result<std::string> got = edit(record);
        ASSERT_FALSE(got) << record.dump().substr(0, 120) << " answered " << *got;
        EXPECT_EQ(got.error(), kTooLongName) << record.dump().substr(0, 120);
    }
    // The command refuses a contract by hand; the adoption of a statement and the broker's
    // link write it through the store.
    Result<store::undo::Applied> contract = store::undo::apply(
        ledger_.db(), records::Edit{records::edit::AddContract{"t-bank", "40817810000000077777", std::nullopt, too_long}});
    ASSERT_FALSE(contract);
    EXPECT_EQ(contract.error(), kTooLongName);
    EXPECT_EQ(count(accounts.c_str()), accounts_before);
    EXPECT_EQ(count(categories.c_str()), categories_before);
    EXPECT_EQ(count("SELECT count(*) FROM account WHERE folder = 't-bank/karta' AND name = 'Карта'"), 1);

    EXPECT_TRUE(edit({{"op", "rename_account"}, {"folder", "t-bank/karta"}, {"name", letters(200, "a")}}));
    EXPECT_TRUE(edit({{"op", "add_category"}, {"name", letters(200, "b")}, {"kind", "spending"}}));
    EXPECT_TRUE(store::undo::apply(ledger_.db(), records::Edit{records::edit::AddContract{
                                                     "t-bank", "40817810000000077777", std::nullopt, letters(200, "c")}}));
    EXPECT_EQ(count("SELECT count(*) FROM account WHERE length(name) = 200"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM category WHERE length(name) = 200"), 1);

    // Stored longer: kept when sent back, as the page does when only the kind changes.
    const Result<std::string> renamed = edit({{"op", "rename_account"}, {"folder", "t-bank/dlinny"}, {"name", stored_name}});
    EXPECT_TRUE(renamed) << renamed.error();
    const Result<std::string> updated =
        edit({{"op", "update_category"}, {"id", stored_category}, {"name", stored_name}, {"kind", "outside"}});
    EXPECT_TRUE(updated) << updated.error();
    const Result<std::string> deleted = edit({{"op", "delete_category"}, {"id", stored_category}});
    ASSERT_TRUE(deleted) << deleted.error();
    const Result<std::string> restored = edit(json::parse(*deleted));
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(count(("SELECT count(*) FROM category WHERE kind = 'outside' AND name = '" + stored_name + "'").c_str()), 1);
    EXPECT_EQ(count(("SELECT count(*) FROM account WHERE name = '" + stored_name + "'").c_str()), 1);
}

// A balance's note of more than 2,000 characters is refused and nothing is written;
// 2,000 are taken; a longer note the day already holds is kept when its amount changes.
TEST_F(ArgumentBounds, ANoteIsBoundedAtTwoThousandCharacters) {
    const std::string stored_note = letters(3000, "ж");
    ledger_.sql("INSERT INTO snapshot(account, day, amount, note) VALUES ('t-bank/karta', '2024-03-01', 100, '" +
                stored_note + "')");
    auto snapshot = [&](std::string day, std::string note) {
        return answer("set_snapshot",
                      {{"account", "t-bank/karta"}, {"dayIso", day}, {"amount", "5.00"}, {"note", std::move(note)}});
    };
    for (const auto& [day, note] : {std::pair{"2024-03-05", letters(2001)}, std::pair{"2024-03-01", letters(2001)},
                                    std::pair{"2024-03-05", stored_note}}) {
        const Result<std::string> got = snapshot(day, note);
        ASSERT_FALSE(got) << day << " answered " << *got;
        EXPECT_EQ(got.error(), kTooLongNote) << day;
    }
    EXPECT_EQ(count("SELECT count(*) FROM snapshot"), 1);
    EXPECT_EQ(count("SELECT amount FROM snapshot WHERE day = '2024-03-01'"), 100);

    const Result<std::string> longest = snapshot("2024-03-05", letters(2000));
    EXPECT_TRUE(longest) << longest.error();
    const Result<std::string> kept = snapshot("2024-03-01", stored_note);
    EXPECT_TRUE(kept) << kept.error();
    EXPECT_EQ(count("SELECT count(*) FROM snapshot WHERE length(note) = 2000 AND amount = 500"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM snapshot WHERE length(note) = 3000 AND amount = 500"), 1);
}

}  // namespace
}  // namespace korvelin
