// The reading commands over a small ledger: each answers what its view gives for the
// cached book, passes the anonymised display where its view takes it, and fails with
// the view's own text.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "view/category_preview.hpp"
#include "command_call.hpp"
#include "held_book.hpp"
#include "commands/app.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"
#include "support/must.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "view/account_history.hpp"
#include "view/analytics.hpp"
#include "view/anon.hpp"
#include "view/completeness.hpp"
#include "view/directory.hpp"
#include "view/marks.hpp"
#include "view/operations.hpp"
#include "view/overview.hpp"
#include "view/snapshots.hpp"
#include "view/untracked.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::must;

// The account number shared by the fixture's account and its three operations. Its last digits,
// 2345, are what the statements test later expects in a shortened file name.
constexpr const char* kCard = "40817810000000012345";

// Each test gets a small ledger in a directory of its own. Expected answers come from calling the
// views directly on book_, while the commands go through app_ and state_, so equal strings mean
// the command added nothing and lost nothing on the way.
class ReadingCommands : public ::testing::Test {
protected:
    ReadingCommands() {
        // The owner's label matters: untracked_preview refuses "Я" as a label because of this
        // line.
        ledger_.account("t-bank/karta", "Карта", kCard).owner("Я");
        ledger_.party("Ромашка").alias("Ромашка", "МАГАЗИН РОМАШКА");
        ledger_.category("Кино", "spending");
        // The descriptions carry an INN, a card tail and a contract number on purpose. Without
        // digits the plain and anonymised answers could coincide, and the display tests would
        // prove nothing.
        ledger_.op(kCard, day::from_ymd(2024, 3, 1), -50000, "Оплата ООО «Киномир» ИНН 7701234567 карта *1234");
        ledger_.op(kCard, day::from_ymd(2024, 3, 2), -12000, "МАГАЗИН РОМАШКА");
        ledger_.op(kCard, day::from_ymd(2024, 3, 3), -30000, "Перевод по договору № 1234567890 Иванов И.");
        // Entered oldest first, so the newest-first order the snapshots test expects is not simply
        // the order of entry.
        ledger_.snapshot("t-bank/karta", day::from_ymd(2024, 3, 1), 100000, "первый");
        ledger_.snapshot("t-bank/karta", day::from_ymd(2024, 3, 5), 20000, "второй");
        ledger_.flush();
        // One pending proposal, whose pattern occurs in the first operation's description. The
        // directory tests count on there being exactly one.
        ledger_.rule_proposal("Кино", "Киномир");
        // Taken last, when all the rows above are in. It does not follow later changes, so a test
        // that alters the ledger afterwards must not take its expectation from book_.
        book_ = ledger_.book();
    }

    // Gives the answer's JSON text. A refusal is recorded as a test failure and yields an empty
    // string, since a gtest ASSERT cannot be used in a function that returns a value; the test
    // then runs on.
    std::string call(std::string_view name, const json& args) {
        Result<std::string> answer = testing::call_command(app_, name, args.dump());
        // The streamed operands are evaluated only when the check fails, so error() is not asked
        // of a successful result.
        EXPECT_TRUE(answer) << name << ": " << answer.error();
        return answer ? *answer : std::string();
    }
    // The reverse of call: the command must fail, and its error text is returned. An unexpected
    // answer is recorded as a failure and gives an empty string.
    std::string refusal(std::string_view name, const json& args) {
        Result<std::string> answer = testing::call_command(app_, name, args.dump());
        EXPECT_FALSE(answer) << name << " answered " << *answer;
        return answer ? std::string() : answer.error();
    }
    // Looks the id up by name in book_, not through state_, so it does not add to the book loads
    // the tests count.
    std::int64_t category(std::string_view name) {
        for (const auto& c : book_.categories.categories)
            if (c.name == name) return c.id;
        throw std::runtime_error("нет категории");
    }

    // The order of these members is needed: each is built from those above it, and destruction
    // runs backwards, so the directory object outlives the ledger and the state that use its path.
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    testing::TestLedger ledger_{data_.path()};
    ledger::Book book_;
    // Counts the books loaded for commands. Reading book_ in the constructor is not among them,
    // which is why the tests can expect exactly one load.
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(ReadingCommands, AnswerWhatTheirViewsGiveFromOneBook) {
    const std::int64_t film = ledger_.op_id("Оплата ООО «Киномир» ИНН 7701234567 карта *1234");
    const std::int64_t loan = ledger_.op_id("Перевод по договору № 1234567890 Иванов И.");

    EXPECT_EQ(call("mark_suggest", {{"id", film}}), records::to_json(must(view::mark::suggest(book_, film))));
    // The unknown id 999999 among real ones does not fail the command, unlike in mark_suggest,
    // which refuses an id that is not in the book.
    EXPECT_EQ(call("untracked_suggest", {{"ids", {loan, film, 999999}}}),
              records::to_json(view::untracked::suggest(book_, {loan, film, 999999})));
    EXPECT_EQ(call("mark_preview", {{"label", "Киномир"}, {"pattern", "Киномир"}}),
              records::to_json(must(view::mark::preview_for(ledger_.db(), book_, "Киномир", "Киномир"))));
    EXPECT_EQ(call("untracked_preview", {{"label", "Вклад"}, {"pattern", "1234567890"}}),
              records::to_json(must(view::untracked::preview(ledger_.db(), book_, "Вклад", "1234567890"))));
    EXPECT_EQ(call("category_rule_preview", {{"category", category("Кино")}, {"pattern", "Киномир"}}),
              records::to_json(must(view::category_preview::rule_preview(book_, category("Кино"), "Киномир",
                                                                        view::Display::plain))));
    const json query = {{"start", "2024-03-01"}, {"end", "2024-03-31"}};
    // The same range as the JSON query above, built as a record for the direct call to the view.
    records::OpsQuery march;
    march.start = "2024-03-01";
    march.end = "2024-03-31";
    EXPECT_EQ(call("operations", {{"query", query}}),
              records::to_json(must(view::operations::build(ledger_.db(), book_, march))));
    // Guards against two equally empty answers: the operations of 1, 2 and 3 March all fall in the
    // range, hence 3.
    EXPECT_EQ(json::parse(call("operations", {{"query", query}}))["total"], 3);
    EXPECT_EQ(call("directory", json::object()), records::to_json(must(view::directory::build(ledger_.db(), book_))));
    // Eight commands, one book.
    EXPECT_EQ(state_.book_loads(), 1);
}

// Analytics and completeness take the display as a flag; history reads no book.
TEST_F(ReadingCommands, AnalyticsCompletenessAndHistory) {
    // A fixed day keeps the completeness answer the same whenever the test runs.
    const Day today = day::from_ymd(2024, 4, 10);
    app_.context.today = today;
    const json period = {{"start", "2024-01-01"}, {"end", "2024-03-31"}};
    // The display changes between the rounds but the book does not: four answers in all, and still
    // one load after the loop.
    for (const view::Display on : {view::Display::plain, view::Display::anonymised}) {
        app_.context.display = on;
        const char* value = on == view::Display::anonymised ? "anonymised" : "plain";
        EXPECT_EQ(call("analytics", period),
                  records::to_json(must(view::analytics::build(ledger_.db(), book_, day::from_ymd(2024, 1, 1),
                                                               day::from_ymd(2024, 3, 31), on))))
            << value;
        EXPECT_EQ(call("completeness", json::object()),
                  records::to_json(must(view::completeness::build(ledger_.db(), book_, today, on))))
            << value;
    }
    EXPECT_EQ(state_.book_loads(), 1);
    // The date has the right shape but names no day, as February 2024 ends on the 29th. Only the
    // start is compared because more text follows the colon.
    EXPECT_TRUE(refusal("analytics", {{"start", "2024-01-01"}, {"end", "2024-02-30"}}).starts_with("не дата 2024-02-30: "));

    // The guard is a temporary, gone at the end of this statement, and the cached book is dropped
    // with it. If history loaded a book, the checks at the end would find one cached and a second
    // load counted.
    state::OwnWriteGuard(state_).changed();
    const json days = {{"account", "t-bank/karta"}, {"from", "2024-03-01"}, {"to", "2024-03-05"}};
    EXPECT_EQ(call("history", days),
              records::to_json(must(view::accounts::history(ledger_.db(), "t-bank/karta", day::from_ymd(2024, 3, 1),
                                                            day::from_ymd(2024, 3, 5)))));
    // Both ends are included: 1 to 5 March gives five entries.
    EXPECT_EQ(json::parse(call("history", days)).size(), 5u);
    EXPECT_TRUE(refusal("history", {{"account", "t-bank/karta"}, {"from", "2024-03-01"}, {"to", "5 марта"}})
                    .starts_with("не дата 5 марта: "));
    EXPECT_FALSE(state_.cached());
    EXPECT_EQ(state_.book_loads(), 1);
}

// History asked while another reading command holds a kept book waits for that book
// rather than reading the database again, and answers as it does alone.
TEST_F(ReadingCommands, HistoryWaitsForTheBookAnotherCommandHolds) {
    const json args = {{"account", "t-bank/karta"}, {"from", "2024-03-01"}, {"to", "2024-03-02"}};
    // Asked before the book is held, as the answer to compare with.
    const std::string alone = call("history", args);
    EXPECT_EQ(json::parse(alone).size(), 2u);
    testing::HeldBook held(state_);
    // launch::async forces a thread of its own. A deferred call would run only inside get(), after
    // the book was let go, and would never meet the held book.
    std::future<std::string> asked = std::async(std::launch::async, [&] { return call("history", args); });
    // Must come before get(): history waits for the held book, so this thread would otherwise wait
    // on itself.
    held.let_go();
    EXPECT_EQ(asked.get(), alone);
}

// With the display on, each of the seven answers is its record passed through the mask.
TEST_F(ReadingCommands, AnonymisedDisplayMasksTheSeven) {
    const std::int64_t film = ledger_.op_id("Оплата ООО «Киномир» ИНН 7701234567 карта *1234");
    const std::int64_t loan = ledger_.op_id("Перевод по договору № 1234567890 Иванов И.");
    const Day today = day::from_ymd(2024, 4, 10);
    const json period = {{"start", "2024-03-01"}, {"end", "2024-03-31"}};
    records::OpsQuery march;
    march.start = "2024-03-01";
    march.end = "2024-03-31";
    records::Directory directory = must(view::directory::build(ledger_.db(), book_));
    // The anonymised directory takes two steps: the proposals are built again with false, which
    // gives cleaned texts, and then the whole record goes through the mask.
    directory.proposals = must(view::directory::proposals(ledger_.db(), book_, false));
    // Command, arguments, masked answer. The order counts: the check after the loop takes
    // mark_suggest by its index, 5.
    const std::vector<std::tuple<std::string, json, std::string>> cases = {
        {"overview", period,
         records::to_json(view::overview::anonymize(must(view::overview::build(
             ledger_.db(), book_, today, day::from_ymd(2024, 3, 1), day::from_ymd(2024, 3, 31)))))},
        {"operations", {{"query", period}},
         records::to_json(view::operations::anonymize(must(view::operations::build(ledger_.db(), book_, march)), book_))},
        {"directory", json::object(), records::to_json(view::directory::anonymize(directory))},
        {"mark_preview", {{"label", "Киномир"}, {"pattern", "Киномир"}},
         records::to_json(view::mark::anonymize_samples(
             must(view::mark::preview_for(ledger_.db(), book_, "Киномир", "Киномир")), book_))},
        {"untracked_preview", {{"label", "Вклад"}, {"pattern", "1234567890"}},
         records::to_json(view::mark::anonymize_samples(
             must(view::untracked::preview(ledger_.db(), book_, "Вклад", "1234567890")), book_))},
        {"mark_suggest", {{"id", film}},
         records::to_json(view::mark::anonymize_suggestions(must(view::mark::suggest(book_, film))))},
        {"untracked_suggest", {{"ids", {loan}}},
         records::to_json(view::mark::anonymize_suggestions(view::untracked::suggest(book_, {loan})))},
    };
    app_.context.today = today;
    // Plain, masked, plain again: the third call shows that masking worked on the answer and left
    // the cached book as it was.
    for (const auto& [command, args, masked] : cases) {
        const std::string plain = call(command, args);
        app_.context.display = view::Display::anonymised;
        EXPECT_EQ(call(command, args), masked) << command;
        app_.context.display = view::Display::plain;
        EXPECT_EQ(call(command, args), plain) << command;
    }
    // The suggestions of this fixture carry digits, so the mask shows.
    EXPECT_NE(std::get<2>(cases[5]), records::to_json(must(view::mark::suggest(book_, film))));
}

// The statements of a range name their files as the overview does: without digits under
// the anonymised display. A period past two centuries is refused as every reading
// command refuses it.
TEST_F(ReadingCommands, StatementsOfARangeFollowTheDisplay) {
    // Set before the first command, so no answer is made from the earlier path.
    ledger_.sql("UPDATE statement SET file_path = 'statement/t-bank/karta/40817810000000012345_2024-03.pdf'");
    const json args = {{"account", "t-bank/karta"}, {"start", "2024-03-01"}, {"end", "2024-03-31"}};
    const json plain = json::parse(call("statements", args));
    // These must stop the test, since indexing a const json array past its end is undefined.
    ASSERT_EQ(plain.size(), 1u) << plain;
    ASSERT_EQ(plain[0]["statements"].size(), 1u) << plain;
    EXPECT_EQ(plain[0]["statements"][0]["name"], "\u2026234" "5_2024-03.pdf");
    app_.context.display = view::Display::anonymised;
    const json masked = json::parse(call("statements", args));
    // Each digit becomes one bullet, while letters, dashes and underscores stay: 2024-03 turns
    // into ••••-••.
    EXPECT_EQ(masked[0]["statements"][0]["file"], "statement/t-bank/karta/••••••••••••••••••••_••••-••.pdf");
    EXPECT_EQ(masked[0]["statements"][0]["name"], "\u2026••••_••••-••.pdf");
    // The end is one day past the 200th anniversary of the start. A null account does not spare
    // the period this check.
    EXPECT_EQ(refusal("statements", {{"account", nullptr}, {"start", "2000-01-01"}, {"end", "2200-01-02"}}),
              "период длиннее 200 лет");
}

TEST_F(ReadingCommands, OverviewValuesOnTodayOfTheCall) {
    const Day today = day::from_ymd(2024, 4, 10);
    app_.context.today = today;
    const std::string answer = call("overview", {{"start", "2024-03-01"}, {"end", "2024-03-31"}});
    EXPECT_EQ(answer, records::to_json(must(view::overview::build(ledger_.db(), book_, today, day::from_ymd(2024, 3, 1),
                                                                   day::from_ymd(2024, 3, 31)))));
}

TEST_F(ReadingCommands, FailuresAreTheViewsTextsAndKeepTheBook) {
    EXPECT_EQ(refusal("mark_suggest", {{"id", 999999}}), "операции нет в книге");
    // A label of spaces alone counts as empty; so does the rule pattern further down.
    EXPECT_EQ(refusal("mark_preview", {{"label", " "}, {"pattern", "Киномир"}}), "пустая метка");
    EXPECT_EQ(refusal("untracked_preview", {{"label", "Я"}, {"pattern", "1234567890"}}),
              "это метка владельца — его операции и так узнаются");
    EXPECT_EQ(refusal("category_rule_preview", {{"category", category("Кино")}, {"pattern", "  "}}), "пустое правило");
    EXPECT_EQ(refusal("category_rule_preview", {{"category", 987654}, {"pattern", "Киномир"}}),
              "категории нет в справочнике");
    EXPECT_TRUE(refusal("operations", {{"query", {{"start", "2024-13-01"}, {"end", "2024-03-31"}}}})
                    .starts_with("не дата 2024-13-01"));
    // Suggestions for unknown ids are simply none.
    EXPECT_EQ(call("untracked_suggest", {{"ids", {999999}}}), "[]");
    // Six refusals and one answer, and the book was loaded once: a failed command does not drop
    // it.
    EXPECT_EQ(state_.book_loads(), 1);
    EXPECT_TRUE(state_.cached());
}

// Under the anonymised display the rule preview shows cleaned texts instead of the
// statement's descriptions.
TEST_F(ReadingCommands, RulePreviewTakesTheDisplayFlag) {
    const json args = {{"category", category("Кино")}, {"pattern", "Киномир"}};
    const std::string plain = records::to_json(
        must(view::category_preview::rule_preview(book_, category("Кино"), "Киномир", view::Display::plain)));
    const std::string cleaned = records::to_json(
        must(view::category_preview::rule_preview(book_, category("Кино"), "Киномир", view::Display::anonymised)));
    // Stops here if both displays give the same text, since the comparisons below would then pass
    // whatever the flag did.
    ASSERT_NE(plain, cleaned) << "the fixture shows no difference";
    EXPECT_EQ(call("category_rule_preview", args), plain);
    app_.context.display = view::Display::anonymised;
    EXPECT_EQ(call("category_rule_preview", args), cleaned);
}

// The directory's pending proposals preview their operations with cleaned texts under
// the anonymised display.
TEST_F(ReadingCommands, DirectoryProposalsFollowTheDisplay) {
    // Only the proposals are compared, because the display changes other parts of the directory
    // too.
    const auto proposals_of = [](const std::string& answer) { return json::parse(answer)["proposals"]; };
    records::Directory directory = must(view::directory::build(ledger_.db(), book_));
    const json plain = proposals_of(records::to_json(directory));
    // This expectation is not passed through view::directory::anonymize, yet must equal what the
    // command gives, so the mask has to leave cleaned proposals unchanged.
    directory.proposals = must(view::directory::proposals(ledger_.db(), book_, false));
    const json cleaned = proposals_of(records::to_json(directory));
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_NE(plain, cleaned) << "the fixture shows no difference";
    EXPECT_EQ(proposals_of(call("directory", json::object())), plain);
    app_.context.display = view::Display::anonymised;
    EXPECT_EQ(proposals_of(call("directory", json::object())), cleaned);
}

// Snapshots answer from the book as the database alone gives them.
TEST_F(ReadingCommands, SnapshotsNewestFirstFromTheBook) {
    const json rows = json::parse(call("snapshots", {{"account", "t-bank/karta"}}));
    ASSERT_EQ(rows.size(), 2u) << rows;
    EXPECT_EQ(rows[0]["day"], "2024-03-05");
    EXPECT_EQ(rows[1]["day"], "2024-03-01");
    EXPECT_EQ(call("snapshots", {{"account", "t-bank/karta"}}),
              records::to_json(must(view::snapshots::list(ledger_.db(), "t-bank/karta"))));
    // An account the ledger does not have gives an empty list, not a refusal.
    EXPECT_EQ(call("snapshots", {{"account", "alfa/none"}}), "[]");
    EXPECT_EQ(state_.book_loads(), 1);
}

}  // namespace
}  // namespace korvelin
