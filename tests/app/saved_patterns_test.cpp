// Patterns saved through the commands: an empty match claims nothing, so a new alias or
// rule that can match the empty text is refused, and one stored before claims only what
// it takes some text of, marked in the directory; saving what is saved already changes
// nothing, and what an earlier version saved twice is kept once at the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "category/category.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "registry/alias.hpp"
#include "startup.hpp"
#include "state/app_state.hpp"
#include "support/captured_output.hpp"
#include "support/db_builder.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

constexpr const char* kCard = "40817810000000012345";
const json kJanuary = {{"start", "2024-01-01"}, {"end", "2024-01-31"}};

// Patterns whose shortest match is empty.
const std::vector<std::string> kEmptyMatching = {"re:^", "re:$", "re:(?:)", "re:\\b", "re:(ООО)?"};

class SavedPatterns : public ::testing::Test {
protected:
    SavedPatterns() {
        ledger_.account("t-bank/karta", "Карта", kCard);
        ledger_.op(kCard, day::from_ymd(2024, 1, 2), -50000, "КОФЕЙНЯ У ДОМА");
        ledger_.op(kCard, day::from_ymd(2024, 1, 3), -70000, "ООО РОМАШКА ОПЛАТА");
        ledger_.op(kCard, day::from_ymd(2024, 1, 4), -30000, "ПЯТЕРОЧКА");
        ledger_.category("Разное", "spending");
        ledger_.party("Ромашка");
        ledger_.flush();
    }

    json call(std::string_view name, const json& args) {
        Result<std::string> answer = testing::call_command(app_, name, args.dump());
        return answer ? json::parse(*answer) : json{{"error", answer.error()}};
    }
    json edit(const json& edit) { return call("registry_edit", {{"edit", edit}}); }

    std::int64_t count(const std::string& sql) { return testing::query_int(ledger_.db(), sql); }
    std::int64_t id_of(const std::string& sql) { return count(sql); }
    std::int64_t category() { return id_of("SELECT id FROM category WHERE name = 'Разное'"); }
    std::int64_t party() { return id_of("SELECT id FROM party WHERE label = 'Ромашка'"); }

    // Each operation of January as the feed of `app` shows it: its party and its category.
    std::map<std::string, std::string> claimed(const commands::App* app = nullptr) {
        std::map<std::string, std::string> out;
        Result<std::string> answer =
            testing::call_command(app ? *app : app_, "operations", json{{"query", kJanuary}}.dump());
        EXPECT_TRUE(answer) << answer.error();
        const json page = answer ? json::parse(*answer) : json{{"items", json::array()}};
        for (const json& row : page.at("items"))
            out[row.at("description").get<std::string>()] =
                row.at("party").get<std::string>() + " / " + row.at("category").get<std::string>();
        return out;
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path(), day::from_ymd(2024, 2, 1));
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(SavedPatterns, ANewPatternThatCanMatchTheEmptyTextIsRefusedAsAliasOrRule) {
    const std::string kRefusal(registry::kEmptyMatchRefusal);
    const std::string tables =
        "SELECT (SELECT COUNT(*) FROM alias) * 1000000 + (SELECT COUNT(*) FROM category_rule) "
        "* 1000 + (SELECT COUNT(*) FROM party)";
    const std::int64_t before = count(tables);
    for (const std::string& pattern : kEmptyMatching) {
        SCOPED_TRACE(pattern);
        const std::vector<json> edits = {
            {{"op", "add_alias"}, {"party", party()}, {"contract", nullptr}, {"pattern", pattern}},
            {{"op", "add_alias"}, {"party", nullptr}, {"contract", kCard}, {"pattern", pattern}},
            {{"op", "add_category_rule"}, {"category", category()}, {"pattern", pattern}},
            {{"op", "mark"}, {"label", "Новая сторона"}, {"pattern", pattern}},
            {{"op", "mark_untracked"}, {"label", "Новый вклад"}, {"bank", ""}, {"pattern", pattern}},
        };
        for (const json& e : edits) EXPECT_EQ(edit(e), json({{"error", kRefusal}})) << e;
        // The previews say so before anything is saved.
        EXPECT_EQ(call("mark_preview", {{"label", "Новая сторона"}, {"pattern", pattern}}),
                  json({{"error", kRefusal}}));
    }
    EXPECT_EQ(count(tables), before);
    // A pattern that takes some text wherever it matches is saved as before.
    EXPECT_FALSE(
        edit({{"op", "add_category_rule"}, {"category", category()}, {"pattern", "re:(ООО)+"}}).contains("error"));
}

// A pattern the engine refuses is refused in Russian, as a rule's or a mark's, the place
// counted in the characters of the pattern as typed; nothing is saved.
TEST_F(SavedPatterns, APatternThatDoesNotCompileIsRefusedInRussianWithItsPlace) {
    const std::int64_t before = count("SELECT (SELECT COUNT(*) FROM alias) * 1000 + (SELECT COUNT(*) FROM party)");
    EXPECT_EQ(call("category_rule_preview", {{"category", category()}, {"pattern", "re:(кафе"}}),
              json({{"error", "правило категории не разобрано: не закрыта скобка в конце шаблона"}}));
    EXPECT_EQ(edit({{"op", "add_category_rule"}, {"category", category()}, {"pattern", "re:(кафе"}}),
              json({{"error", "правило категории не разобрано: не закрыта скобка в конце шаблона"}}));
    EXPECT_EQ(call("mark_preview", {{"label", "Кафе"}, {"pattern", "re:*кафе"}}),
              json({{"error", "шаблон метки не разобран: нечего повторять на 4-м знаке"}}));
    EXPECT_EQ(edit({{"op", "mark"}, {"label", "Кафе"}, {"pattern", "re:кафе)"}}),
              json({{"error", "шаблон метки не разобран: лишняя закрывающая скобка на 8-м знаке"}}));
    EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM alias) * 1000 + (SELECT COUNT(*) FROM party)"), before);
}

// Every rule of the built-in set takes some text wherever it matches.
TEST_F(SavedPatterns, EveryBuiltInRuleTakesSomeText) {
    std::size_t rules = 0;
    const auto check = [&](std::string_view text) {
        SCOPED_TRACE(text);
        ++rules;
        EXPECT_TRUE(category::refuse_empty_rule(text));
        const Result<RegexPtr> compiled = category::parse_rule(text);
        ASSERT_TRUE(compiled) << compiled.error();
        EXPECT_FALSE(regex::can_match_empty(**compiled));
    };
    for (const category::InitialEntry& entry : category::INITIAL)
        for (std::string_view text : entry.rules) check(text);
    for (const category::SupplementEntry& entry : category::SUPPLEMENT)
        for (std::string_view text : entry.rules) check(text);
    EXPECT_GT(rules, 30u);
}

// A database of an earlier version may hold such patterns: they still load, an empty
// match of theirs claims nothing, a match that takes some text claims as before, and
// the directory marks each of them.
TEST_F(SavedPatterns, AStoredPatternThatCanMatchTheEmptyTextClaimsOnlyTheTextItTakes) {
    const std::map<std::string, std::string> without = claimed();
    ledger_.category("Всё подряд", "spending").category("Общества", "spending");
    for (const char* pattern : {"re:^", "re:$", "re:(?:)", "re:\\b"}) ledger_.rule("Всё подряд", pattern);
    ledger_.rule("Общества", "re:(ООО)?");
    ledger_.party("Все").party("Общество");
    for (const char* pattern : {"re:^", "re:$", "re:(?:)", "re:\\b"}) ledger_.alias("Все", pattern);
    ledger_.alias("Общество", "re:(ООО)?").alias("Ромашка", "РОМАШКА");

    // A fresh program: the book built with them.
    state::AppState fresh_state{context_.data.database, context_.opener};
    const commands::App fresh{.context = context_, .state = fresh_state, .emit = {}};
    const std::map<std::string, std::string> claims = claimed(&fresh);
    // Where they would match only the empty text, each operation is given what it was given
    // without them.
    for (const char* description : {"КОФЕЙНЯ У ДОМА", "ПЯТЕРОЧКА"})
        EXPECT_EQ(claims.at(description), without.at(description)) << description;
    EXPECT_EQ(claims.at("ООО РОМАШКА ОПЛАТА"), "Общество / Общества");

    const json directory = call("directory", json::object());
    std::map<std::string, bool> marked;
    for (const json& c : directory.at("categories"))
        for (const json& rule : c.at("rules")) marked[rule.at("pattern")] = rule.at("empty_match");
    for (const json& p : directory.at("parties"))
        for (const json& alias : p.at("aliases"))
            marked["alias " + alias.at("pattern").get<std::string>()] = alias.at("empty_match");
    for (const std::string& pattern : kEmptyMatching) {
        EXPECT_TRUE(marked.contains(pattern)) << pattern;
        EXPECT_TRUE(marked.contains("alias " + pattern)) << pattern;
    }
    // Those alone: the built-in rules and the other alias are not marked.
    for (const auto& [pattern, empty_match] : marked) {
        const std::string bare = pattern.starts_with("alias ") ? pattern.substr(6) : pattern;
        const bool expected = std::find(kEmptyMatching.begin(), kEmptyMatching.end(), bare) != kEmptyMatching.end();
        EXPECT_EQ(empty_match, expected) << pattern;
    }
    EXPECT_TRUE(marked.contains("alias РОМАШКА"));
}

// An edit sent again (its answer lost, a double click) answers as the first did and
// saves no second row.
TEST_F(SavedPatterns, AnAliasOrARuleSentAgainAddsNoRow) {
    const json alias = {{"op", "add_alias"}, {"party", party()}, {"contract", nullptr}, {"pattern", "РОМАШКА"}};
    const json first_alias = edit(alias);
    EXPECT_FALSE(first_alias.contains("error")) << first_alias;
    EXPECT_EQ(edit(alias), first_alias);
    EXPECT_EQ(count("SELECT COUNT(*) FROM alias WHERE pattern = 'РОМАШКА'"), 1);

    const json rule = {{"op", "add_category_rule"}, {"category", category()}, {"pattern", "КОФЕЙНЯ"}};
    const json first_rule = edit(rule);
    EXPECT_FALSE(first_rule.contains("error")) << first_rule;
    EXPECT_EQ(edit({{"op", "add_category_rule"}, {"category", category()}, {"pattern", " КОФЕЙНЯ\t"}}), first_rule);
    EXPECT_EQ(count("SELECT COUNT(*) FROM category_rule WHERE pattern = 'КОФЕЙНЯ'"), 1);
    // The answer's undo takes the one rule away.
    EXPECT_FALSE(edit(first_rule).contains("error"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM category_rule WHERE pattern = 'КОФЕЙНЯ'"), 0);
}

// Aliases and rules an earlier version saved more than once are kept once at the start,
// what each operation is given staying as it was; nothing else is touched.
TEST_F(SavedPatterns, DuplicatesSavedBeforeAreKeptOnceAtTheStart) {
    ledger_.category("Кофе", "spending").category("Еда", "spending");
    ledger_.rule("Кофе", "КОФЕЙНЯ").rule("Еда", "КОФЕЙНЯ").rule("Кофе", "КОФЕЙНЯ").rule("Кофе", "КОФЕЙНЯ");
    ledger_.alias("Ромашка", "РОМАШКА").alias("Ромашка", "РОМАШКА").alias("Ромашка", "ООО");
    ledger_.contract_alias(kCard, "КАРТА").contract_alias(kCard, "КАРТА").alias("Ромашка", "РОМАШКА");
    const std::int64_t first_alias = id_of("SELECT MIN(id) FROM alias WHERE pattern = 'РОМАШКА'");
    const std::int64_t last_rule = id_of(
        "SELECT MAX(id) FROM category_rule WHERE pattern = 'КОФЕЙНЯ' AND category = "
        "(SELECT id FROM category WHERE name = 'Кофе')");
    const std::map<std::string, std::string> before = claimed();
    EXPECT_EQ(before.at("КОФЕЙНЯ У ДОМА").substr(before.at("КОФЕЙНЯ У ДОМА").find(" / ")), " / Кофе");

    (void)testing::captured_output(
        [&](std::FILE* diagnostics) { main::start_up(context_, testing::write_key(), diagnostics); });
    EXPECT_EQ(main::startup_error(), std::nullopt);
    EXPECT_EQ(count("SELECT COUNT(*) FROM alias WHERE pattern = 'РОМАШКА'"), 1);
    EXPECT_EQ(id_of("SELECT id FROM alias WHERE pattern = 'РОМАШКА'"), first_alias);
    EXPECT_EQ(count("SELECT COUNT(*) FROM alias WHERE pattern = 'КАРТА'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM alias WHERE pattern = 'ООО'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM category_rule WHERE pattern = 'КОФЕЙНЯ'"), 2);
    EXPECT_EQ(id_of("SELECT id FROM category_rule WHERE pattern = 'КОФЕЙНЯ' AND category = "
                    "(SELECT id FROM category WHERE name = 'Кофе')"),
              last_rule);
    state::AppState fresh_state{context_.data.database, context_.opener};
    const commands::App fresh{.context = context_, .state = fresh_state, .emit = {}};
    EXPECT_EQ(claimed(&fresh), before);
}

}  // namespace
}  // namespace korvelin
