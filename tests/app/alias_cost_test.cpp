// A saved alias costs every later build of the book what the check before saving measured,
// and no more: an alias applies only where it matches some text (one that matches the
// empty text never inserts its label between two characters), the text an alias makes is
// bounded, and the check resolves every description with the new alias in its place among
// the saved ones, under the pattern budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "ledger/book.hpp"
#include "state/app_state.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/timing.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using std::chrono::nanoseconds;

constexpr const char* kTooComplex = "шаблон слишком сложный: проверка заняла больше 1 с";
constexpr const char* kEmptyMatch = "шаблон может совпасть с пустым текстом";

// "re:(a|a)*(bN|)(bN+1|)…" of 999 characters: it matches the empty text everywhere, and a
// Latin "a" or "bN" where it stands.
std::string empty_matching(int first) {
    std::string pattern = "re:(a|a)*";
    for (int n = first;; ++n) {
        const std::string group = "(b" + std::to_string(n) + "|)";
        if (pattern.size() + group.size() > 999) break;
        pattern += group;
    }
    return pattern;
}

long long millis(nanoseconds spent) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
}

// The small seeded world and the program on it.
class AliasCost : public ::testing::Test {
protected:
    AliasCost() { testing::build_world(dir_.path(), testing::kSmallWorld); }

    Result<std::string> call(std::string_view name, const json& args) {
        return testing::call_command(app_, name, args.dump());
    }
    std::int64_t count(std::string_view sql) {
        store::Connection db = testing::must(store::schema::open(context_.data.database));
        return std::get<0>(testing::must(store::query_rows<std::int64_t>(db, sql)).front());
    }
    void write(std::string_view sql) {
        store::Connection db = testing::open_plain(context_.data.database);
        testing::exec_sql(db, sql);
    }
    // The processor time of building the book afresh from the database, as a start does.
    nanoseconds build_cost() {
        store::Connection db = testing::must(context_.opener.read(context_.data.database));
        const nanoseconds before = testing::thread_cpu_time();
        Result<std::shared_ptr<const ledger::Book>> book = state::load_book(db);
        const nanoseconds spent = testing::thread_cpu_time() - before;
        EXPECT_TRUE(book) << book.error();
        return spent;
    }
    // The process's processor time of one call, and its answer.
    std::pair<nanoseconds, Result<std::string>> timed(std::string_view name, const json& args) {
        const nanoseconds before = testing::process_cpu_time();
        Result<std::string> answer = call(name, args);
        return {testing::process_cpu_time() - before, std::move(answer)};
    }

    testing::TempDir dir_;
    context::Context context_ = testing::test_context(dir_.path());
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

// Three aliases that match the empty text everywhere, a word boundary and a look-ahead,
// written into the database by an older version (a new one refuses them) or another
// program: the book builds within a second more than without them.
TEST_F(AliasCost, AliasesThatMatchTheEmptyTextCostTheBuildLittle) {
    const nanoseconds without = build_cost();
    const Result<std::string> refused =
        call("registry_edit", {{"edit", {{"op", "mark"}, {"label", "Пусто"}, {"pattern", empty_matching(10)}}}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kEmptyMatch);
    for (int n = 1; n <= 3; ++n) {
        write("INSERT INTO party(label) VALUES ('Пусто " + std::to_string(n) +
              "'); INSERT INTO alias(pattern, party) SELECT '" + empty_matching(n * 10) +
              "', id FROM party WHERE label = 'Пусто " + std::to_string(n) + "';");
    }
    write("INSERT INTO party(label) VALUES ('Граница'), ('Впереди');"
          "INSERT INTO alias(pattern, party) SELECT 're:\\b', id FROM party WHERE label = 'Граница';"
          "INSERT INTO alias(pattern, party) SELECT 're:(?=а)', id FROM party WHERE label = 'Впереди';");
    ASSERT_EQ(count("SELECT count(*) FROM alias WHERE length(pattern) >= 990 OR pattern IN ('re:\\b', 're:(?=а)')"), 5);
    const nanoseconds with = build_cost();
    std::printf("[ figure ] the book built in %lld ms of processor without them, %lld ms with them\n", millis(without),
                millis(with));
    EXPECT_LT(with, without + testing::cpu_bound(std::chrono::seconds(1)));
    // The page's first figures come too.
    const Result<std::string> overview = call("completeness", json::object());
    EXPECT_TRUE(overview) << overview.error();
}

// With nothing saved, the preview of a 999-character pattern that matches the empty text
// everywhere is answered or refused within 1.2 s of processor, and so is its check on
// saving, whichever way it is given: as an alias it is refused at once, for its empty
// match; as a rule its preview (which claims only where it takes some text) runs under
// the budget.
TEST_F(AliasCost, APatternMatchingTheEmptyTextIsPreviewedAndCheckedWithinItsBudget) {
    ASSERT_TRUE(call("completeness", json::object()));  // the book is built
    const std::int64_t category = count("SELECT min(id) FROM category");
    const std::int64_t party = count("SELECT min(id) FROM party WHERE owner = 0");
    const std::string pattern = empty_matching(1);
    const std::vector<std::pair<std::string, json>> calls = {
        {"mark_preview", {{"label", "Ромашка"}, {"pattern", pattern}}},
        {"untracked_preview", {{"label", "Василёк"}, {"pattern", pattern}}},
        {"category_rule_preview", {{"category", category}, {"pattern", pattern}}},
        {"registry_edit", {{"edit", {{"op", "mark"}, {"label", "Ромашка"}, {"pattern", pattern}}}}},
        {"registry_edit",
         {{"edit", {{"op", "add_alias"}, {"party", party}, {"contract", nullptr}, {"pattern", pattern}}}}},
    };
    for (const auto& [command, args] : calls) {
        const auto [spent, answer] = timed(command, args);
        if (command == "category_rule_preview") {
            if (!answer) {
                EXPECT_EQ(answer.error(), kTooComplex) << command;
            }
        } else {
            ASSERT_FALSE(answer) << command;
            EXPECT_EQ(answer.error(), kEmptyMatch) << command;
        }
        std::printf("[ figure ] %s %s after %lld ms of processor\n", command.c_str(), answer ? "answered" : "refused",
                    millis(spent));
        EXPECT_LT(spent, testing::cpu_bound(std::chrono::milliseconds(1200))) << command;
    }
}

// Saved aliases as the next two tests save them: 990 of them, each shorter than the new
// pattern, so tried after it, on the party «Икс». `expensive` gives each a search that
// fails at once on a text without a run of x's and backtracks to the engine's limit on
// one; otherwise each reads a run of x's once, from the text's start, and fails. Neither
// names a letter every match needs, which would end it at once.
std::string saved_aliases(bool expensive) {
    std::string saved = "INSERT INTO party(label) VALUES ('Икс');";
    for (int n = 10; n < 1000; ++n)
        saved += std::string("INSERT INTO alias(pattern, party) SELECT 're:") + (expensive ? "(x+x+)+$" : "^x{300}") +
                 "|y" + std::to_string(n) + "', id FROM party WHERE label = 'Икс';";
    return saved;
}

// A new alias whose label is a run of x's, matching the same descriptions both times.
json x_mark() {
    return {{"edit", {{"op", "mark"}, {"label", std::string(200, 'x')}, {"pattern", R"(re:(?:Оплата в) \w+)"}}}};
}

// An alias whose own searches are cheap, but whose label turns texts into what the saved
// aliases after it search for without end: the check resolves every description among the
// saved aliases, is past its budget, and nothing is saved. The same pattern with an
// ordinary label is cheap among the same aliases, and the same alias is cheap among saved
// ones that fail at once (the next test): what the check counts is the saved aliases' work
// on the texts the new alias makes, not the new pattern's own searches or its label. Each
// verdict stands however busy the machine is: the refused check's work is many times its
// budget, the others' a small part of it.
TEST_F(AliasCost, TheCheckCountsWhatANewAliasCostsTheSavedOnes) {
    write(saved_aliases(true));
    ASSERT_TRUE(call("completeness", json::object()));  // the book is built with them
    const std::int64_t aliases = count("SELECT count(*) FROM alias");
    const auto [spent, answer] = timed("registry_edit", x_mark());
    std::printf("[ figure ] the check %s after %lld ms of processor\n", answer ? "passed" : "refused", millis(spent));
    ASSERT_FALSE(answer) << "saved";
    EXPECT_EQ(answer.error(), kTooComplex);
    EXPECT_EQ(count("SELECT count(*) FROM alias"), aliases);
    const Result<std::string> plain =
        call("registry_edit", {{"edit", {{"op", "mark"}, {"label", "Магазины"}, {"pattern", R"(re:(?:Оплата в) \w+)"}}}});
    EXPECT_TRUE(plain) << plain.error();
}

TEST_F(AliasCost, TheSameAliasAmongSavedOnesThatFailAtOnceIsSaved) {
    write(saved_aliases(false));
    ASSERT_TRUE(call("completeness", json::object()));
    const std::int64_t aliases = count("SELECT count(*) FROM alias");
    const Result<std::string> saved = call("registry_edit", x_mark());
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(count("SELECT count(*) FROM alias"), aliases + 1);
}

}  // namespace
}  // namespace korvelin
