// What a mark would change: gained, already carried, kept by others, and samples.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "base/day.hpp"
#include "records/mark_preview.hpp"
#include "support/must.hpp"
#include "support/table_dump.hpp"
#include "support/test_ledger.hpp"
#include "view/marks.hpp"

namespace korvelin {
namespace {

using records::TakenLabel;
using testing::must;

// Every operation in this file is posted to this one contract, so tests look operations up by
// description, and each description must be unique within a test.
constexpr const char* kCard = "40817810000000012345";

// Gives each test a ledger with one own account, an owner and two parties that already have
// aliases. A test queues operations with op() and then calls preview(), which judges a proposed
// label and pattern against them.
class MarkPreview : public ::testing::Test {
protected:
    MarkPreview() {
        // The owner's alias contains МАГАЗИН, the word the tests use as a pattern, so an operation
        // can match the pattern and still not be free to take.
        ledger_.account("t-bank/karta", "Карта", kCard).owner("Я").owner_alias("ПЕРЕВОД МАГАЗИН СОБСТВЕННЫЙ");
        ledger_.party("Пятёрочка").alias("Пятёрочка", "ПЯТЁРОЧКА");
        // This alias is longer than the bare word МАГАЗИН, which lets Ромашка keep its operations
        // when that word is proposed for another label.
        ledger_.party("Ромашка").alias("Ромашка", "МАГАЗИН РОМАШКА");
    }

    // Moves the day on after each call, so operations queued later are newer. The default amount
    // is -100.00.
    void op(const std::string& description, std::int64_t kopecks = -10000) {
        ledger_.op(kCard, day_, kopecks, description);
        day_ = day::add_days(day_, 1);
    }
    // Rebuilds the book on each call, so operations queued since the previous preview are taken
    // into account.
    Result<view::mark::Preview> preview(std::string_view label, std::string_view pattern) {
        book_ = ledger_.book();
        return view::mark::preview(ledger_.db(), book_, label, pattern);
    }

    testing::TestLedger ledger_;
    ledger::Book book_;
    Day day_ = day::from_ymd(2024, 3, 1);
};

TEST_F(MarkPreview, RefusalsOfTheLabelCheckAndThePattern) {
    op("МАГАЗИН у дома");
    struct Case {
        std::string label;
        std::string pattern;
        std::string message;
    };
    // One case per refusal. A label of one space counts as empty, and "re:ab" leaves two
    // characters after its prefix, below the minimum of three.
    const std::vector<Case> cases = {
        {" ", "МАГАЗИН", "пустая метка"},
        {"<ИП>", "МАГАЗИН", "метки в угловых скобках — служебные (<организация>, <ФИО>)"},
        {"Дом", "re:ab", "правило короче 3 знаков совпадёт со случайными операциями"},
        {"Я", "МАГАЗИН", "это метка владельца — его операции и так узнаются"},
        {"Карта", "МАГАЗИН", "так называется свой счёт — выберите другую метку"},
        {"Дом", "re:((abc", "шаблон метки не разобран: не закрыта скобка в конце шаблона"},
    };
    // The snapshot shows that a refused preview leaves the stored parties and aliases as they
    // were.
    const auto before = testing::dump_tables(ledger_.db(), {"party", "alias"});
    for (const Case& c : cases) {
        auto result = preview(c.label, c.pattern);
        ASSERT_FALSE(result) << c.label;
        // Only the beginning is compared, because a message may go on with details after the fixed
        // text.
        EXPECT_TRUE(result.error().starts_with(c.message)) << result.error();
    }
    EXPECT_EQ(testing::dump_tables(ledger_.db(), {"party", "alias"}), before);
}

TEST_F(MarkPreview, GainAlreadyAndTaken) {
    op("Оплата ПЯТЁРОЧКА 1");                                         // carries the label, pattern misses
    op("Оплата ПЯТЁРОЧКА магазин 2");                                 // carries it, pattern matches
    op("Оплата МАГАЗИН у дома");                                      // gained
    op("Оплата МАГАЗИН РОМАШКА");                                     // the longer alias of Ромашка wins
    op("Оплата МАГАЗИН РОМАШКА, чек 2");                              // again
    op("ПЕРЕВОД МАГАЗИН СОБСТВЕННЫЙ на 40702810900000012345");  // the owner's alias hides it
    op("ПЕРЕВОД МАГАЗИН СОБСТВЕННЫЙ");                          // no party at all
    op("Кофейня");                                                    // not matched
    // The label comes with spaces around it and the pattern in lower case, yet both must meet the
    // stored label and the upper-case descriptions.
    auto result = preview(" Пятёрочка ", "магазин");
    ASSERT_TRUE(result) << result.error();
    const records::MarkPreview& p = result->preview;
    EXPECT_EQ(p.gain, 1u);
    // Both ПЯТЁРОЧКА operations count, including the first, which the pattern does not match: what
    // matters is the label they carry.
    EXPECT_EQ(p.already, 2u);
    // The two operations under the owner's alias differ only in the account number. The one that
    // has it falls under the organisation placeholder, the other under "без стороны". The order is
    // checked too, with the largest count first.
    EXPECT_EQ(p.taken, (std::vector<TakenLabel>{{"Ромашка", 2}, {"<организация>", 1}, {"без стороны", 1}}));
    ASSERT_EQ(p.samples.size(), 1u);
    EXPECT_EQ(p.samples[0].id, ledger_.op_id("Оплата МАГАЗИН у дома"));
    EXPECT_EQ(result->gained, (std::unordered_set<std::int64_t>{ledger_.op_id("Оплата МАГАЗИН у дома")}));
}

TEST_F(MarkPreview, NewLabelAndNoMatch) {
    op("Оплата ПЯТЁРОЧКА 1");
    op("Оплата ЛЕНТА 1");
    // A label differing only in case is a new party.
    auto lower = preview("пятёрочка", "ЛЕНТА");
    ASSERT_TRUE(lower) << lower.error();
    // The ПЯТЁРОЧКА operation belongs to the existing "Пятёрочка", so it adds nothing to the
    // lower-case label's count of already carried ones.
    EXPECT_EQ(lower->preview.gain, 1u);
    EXPECT_EQ(lower->preview.already, 0u);
    auto none = preview("Пятёрочка", "АШАН");
    ASSERT_TRUE(none) << none.error();
    // Nothing matches АШАН, but the one operation the label already carries is still counted.
    EXPECT_EQ(none->preview, (records::MarkPreview{0, 1, {}, {}}));
    EXPECT_TRUE(none->gained.empty());
}

TEST_F(MarkPreview, SixSamplesNewestFirst) {
    for (int i = 1; i <= 7; ++i) op("ЛЕНТА покупка " + std::to_string(i), -100 * i);
    // Two on one book day: the higher id is newer.
    ledger_.op(kCard, day::from_ymd(2024, 2, 1), -800, "ЛЕНТА покупка 8").book_date = day::add_days(day_, 1);
    // Seven calls of op() have moved day_ to 8 March, so operations 8 and 9 are both booked on 9
    // March, after all the others, although they were made in February.
    ledger_.op(kCard, day::from_ymd(2024, 2, 2), -900, "ЛЕНТА покупка 9").book_date = day::add_days(day_, 1);
    auto result = preview("Лента", "ЛЕНТА");
    ASSERT_TRUE(result) << result.error();
    const auto& samples = result->preview.samples;
    EXPECT_EQ(result->preview.gain, 9u);
    EXPECT_EQ(result->gained.size(), 9u);
    // Nine operations are gained but only six are shown: purchases 3, 2 and 1 are cut, while the
    // gain and the set of gained ids stay complete.
    ASSERT_EQ(samples.size(), 6u);
    const auto id8 = ledger_.op_id("ЛЕНТА покупка 8");
    const auto id9 = ledger_.op_id("ЛЕНТА покупка 9");
    // The test does not assume which of the two gets the higher id; it reads the ids and derives
    // the expected order from them.
    const auto [newer, older] = id9 > id8 ? std::pair{9, 8} : std::pair{8, 9};
    std::vector<std::string> titles;
    for (const auto& s : samples) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"ЛЕНТА покупка " + std::to_string(newer),
                                                "ЛЕНТА покупка " + std::to_string(older), "ЛЕНТА покупка 7",
                                                "ЛЕНТА покупка 6", "ЛЕНТА покупка 5", "ЛЕНТА покупка 4"}));
    // The operation's own day, not its book day; the amount in the account's currency.
    const auto& s9 = samples[newer == 9 ? 0 : 1];
    EXPECT_EQ(s9, (records::SampleOp{id9, "2024-02-02", "ЛЕНТА покупка 9", "", "-9.00", "RUB"}));
}

TEST(MarkPreviewTree, CandidateGoesToTheLabelsPartyOrANewOne) {
    nlohmann::json tree = nlohmann::json::parse(
        R"({"owner":{"label":"Я","aliases":[]},"parties":[{"label":"Жена","aliases":["ИВАНОВА"]},{"label":"Брат","aliases":[]}]})");
    ASSERT_TRUE(view::mark::add_candidate(tree, "Брат", "ПЕТРОВ"));
    // Labels are compared by exact case, so "брат" does not join "Брат" but becomes a new party at
    // the end of the list.
    ASSERT_TRUE(view::mark::add_candidate(tree, "брат", "re:ПЕТРОВ\\s"));
    EXPECT_EQ(tree["parties"], nlohmann::json::parse(R"([{"label":"Жена","aliases":["ИВАНОВА"]},
        {"label":"Брат","aliases":["ПЕТРОВ"]},{"label":"брат","aliases":["re:ПЕТРОВ\\s"]}])"));
}

// A missing list of parties, an object in its place, or aliases given as a string must each come
// back as an error, not as an exception or a silently rewritten tree.
TEST(MarkPreviewTree, TreeOfAnotherShape) {
    for (const char* text : {R"({"owner":{}})", R"({"parties":{}})"}) {
        nlohmann::json tree = nlohmann::json::parse(text);
        auto added = view::mark::add_candidate(tree, "Брат", "ПЕТРОВ");
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error(), "справочник без сторон");
    }
    nlohmann::json tree = nlohmann::json::parse(R"({"parties":[{"label":"Брат","aliases":"ПЕТРОВ"}]})");
    auto added = view::mark::add_candidate(tree, "Брат", "ПЕТРОВ");
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error(), "сторона без псевдонимов");
}

}  // namespace
}  // namespace korvelin
