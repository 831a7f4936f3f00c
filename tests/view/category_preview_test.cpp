// The preview of a category rule or a hand-picked category: what would move, the five
// latest changes, and the hand-picked operations that stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/day.hpp"
#include "support/days.hpp"
#include "view/category_preview.hpp"
#include "ledger/book.hpp"
#include "records/json.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using testing::TestLedger;

constexpr const char* kCard = "40817810000000012345";

using testing::january;

class RulePreview : public ::testing::Test {
protected:
    RulePreview() {
        ledger.account("t-bank/karta", "Карта", kCard);
        ledger.category("Кино", "spending").category("Досуг", "spending");
    }

    std::int64_t category(std::string_view name) {
        for (const auto& c : book().categories.categories)
            if (c.name == name) return c.id;
        throw std::runtime_error("нет категории");
    }
    // Loads the book on the first call and keeps it, so rows written to the ledger later are not
    // seen: a test has to write everything before its first preview. References handed out by op()
    // stay valid because the book is not loaded again.
    const ledger::Book& book() {
        if (!book_) book_ = ledger.book();
        return *book_;
    }
    const ledger::LedgerOp& op(std::string_view description) {
        for (const auto& o : book().ops)
            if (o.description == description) return o;
        throw std::runtime_error("нет операции");
    }
    // category() throws for an unknown name, so the check of an unknown category calls
    // rule_preview itself with the id 999.
    Result<records::RulePreview> preview(std::string_view name, std::string_view pattern, bool plain = true) {
        return view::category_preview::rule_preview(book(), category(name), pattern,
                                                    plain ? view::Display::plain : view::Display::anonymised);
    }

    TestLedger ledger;
    std::optional<ledger::Book> book_;
};

// The no-break space counts as blank, so the first pattern is empty. The second call has both an
// unknown category and a broken expression, and the category error must win over the pattern's.
TEST_F(RulePreview, RefusesAnEmptyPatternAndAnUnknownCategoryFirst) {
    ledger.op(kCard, january(2), -1000, "СИНЕМАПАРК");
    EXPECT_EQ(preview("Кино", " \t\u00a0").error(), "пустое правило");
    EXPECT_EQ(view::category_preview::rule_preview(book(), 999, "re:((", view::Display::plain).error(),
              "категории нет в справочнике");
    EXPECT_TRUE(preview("Кино", "re:((").error().starts_with("правило категории не разобран")) << preview("Кино", "re:((").error();
    EXPECT_EQ(preview("Кино", "mcc:12a").error(), "mcc: — четыре цифры, например mcc:5411");
}

TEST_F(RulePreview, SevenChangesShowTheFiveLatest) {
    // Two operations share 6 January. The list goes by day, latest first, but keeps the order of
    // entry within a day, so the order is 5, 6, 4, 3, 2, while 1 and 0 fall past the limit of
    // five.
    const unsigned days[] = {1, 2, 3, 4, 5, 6, 6};
    for (int i = 0; i < 7; ++i)
        ledger.op(kCard, january(days[i]), -10000 - i * 100, "СИНЕМАПАРК " + std::to_string(i));
    // Later than all the others but not matched, so it must not take a place in the list.
    ledger.op(kCard, january(7), -99900, "ПЯТЕРОЧКА");

    auto result = preview("Кино", "  СИНЕМАПАРК ");
    ASSERT_TRUE(result) << result.error();
    // Counts all seven moves, not only the five listed. The spaces around the pattern did not
    // prevent the matches.
    EXPECT_EQ(result->affected, 7u);
    EXPECT_EQ(result->manual, 0u);
    ASSERT_EQ(result->changes.size(), 5u);
    const std::vector<std::string> shown = {"СИНЕМАПАРК 5", "СИНЕМАПАРК 6", "СИНЕМАПАРК 4", "СИНЕМАПАРК 3",
                                            "СИНЕМАПАРК 2"};
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(result->changes[i].description, shown[i]);
    const records::RuleChange& first = result->changes[0];
    EXPECT_EQ(first.date, "2024-01-06");
    EXPECT_EQ(first.account_name, "Карта");
    // Operation 5: -10000 - 5 * 100 = -10500 kopecks.
    EXPECT_EQ(first.amount, "-105.00");
    EXPECT_EQ(first.currency, "RUB");
    EXPECT_FALSE(first.from.empty());
    EXPECT_NE(first.from, "Кино");
}

TEST_F(RulePreview, HandPickedOperationsStay) {
    ledger.op(kCard, january(2), -1000, "СИНЕМАПАРК 1");
    ledger.op(kCard, january(3), -2000, "СИНЕМАПАРК 2");
    ledger.op(kCard, january(4), -3000, "СИНЕМАПАРК 3");
    // The first is held in another category by hand and counts as manual. The second is already in
    // the target by hand, so it counts neither as manual nor as a move. Only the third moves.
    ledger.manual("СИНЕМАПАРК 1", "Досуг").manual("СИНЕМАПАРК 2", "Кино");
    auto result = preview("Кино", "СИНЕМАПАРК");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->affected, 1u);
    EXPECT_EQ(result->manual, 1u);
    ASSERT_EQ(result->changes.size(), 1u);
    EXPECT_EQ(result->changes[0].description, "СИНЕМАПАРК 3");
}

TEST_F(RulePreview, NothingMovesWhenTheRuleDoesNotApply) {
    ledger.op(kCard, january(2), 150000, "ЗАЧИСЛЕНИЕ СИНЕМАПАРК");
    ledger.op(kCard, january(3), -2000, "ЛЕНТА");
    // Puts the operation in the category before the preview, so the same pattern has nothing left
    // to move.
    ledger.rule("Кино", "ЛЕНТА");
    struct Case {
        std::string pattern;
        std::string why;
    };
    for (const Case& c : {Case{"СИНЕМАПАРК", "a spending rule matching only income"},
                          Case{"НИЧЕГО ТАКОГО", "no match"}, Case{"ЛЕНТА", "already in the category"}}) {
        auto result = preview("Кино", c.pattern);
        ASSERT_TRUE(result) << c.why << ": " << result.error();
        EXPECT_EQ(result->affected, 0u) << c.why;
        EXPECT_TRUE(result->changes.empty()) << c.why;
        EXPECT_EQ(result->manual, 0u) << c.why;
    }
}

TEST_F(RulePreview, AnonymisedDisplayShowsTheCleanedText) {
    ledger.op(kCard, january(2), -1000, "СИНЕМАПАРК +7 916 123-45-67");
    auto result = preview("Кино", "СИНЕМАПАРК", false);
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->changes.size(), 1u);
    // Compared with the text kept in the book, so the test does not depend on how the phone number
    // is masked; the next check makes sure that the text is changed at all.
    EXPECT_EQ(result->changes[0].description, op("СИНЕМАПАРК +7 916 123-45-67").text.view());
    EXPECT_NE(result->changes[0].description, "СИНЕМАПАРК +7 916 123-45-67");
}

TEST_F(RulePreview, AHandPickedCategoryForOneOperation) {
    ledger.op(kCard, january(2), -1000, "СИНЕМАПАРК 1");
    ledger.op(kCard, january(3), -2000, "СИНЕМАПАРК 2");
    const ledger::LedgerOp& one = op("СИНЕМАПАРК 1");
    // The choice names one operation by its account and fp, so the second stays out although its
    // text is nearly the same.
    auto result = view::category_preview::preview_rule(book(), category("Кино"),
                                         records::ManualChoice{one.account.str(), one.fp.str()}, true);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->affected, 1u);
    ASSERT_EQ(result->changes.size(), 1u);
    EXPECT_EQ(result->changes[0].description, "СИНЕМАПАРК 1");

    // A choice that matches no operation in the book gives zero counts, not an error.
    auto absent = view::category_preview::preview_rule(book(), category("Кино"), records::ManualChoice{"t-bank/karta", "нет"}, true);
    ASSERT_TRUE(absent) << absent.error();
    EXPECT_EQ(absent->affected, 0u);
    EXPECT_EQ(absent->manual, 0u);
}

TEST(RulePreviewJson, KeysInDeclaredOrder) {
    // Filled by position, so reordering the fields of the struct affects this line as well as the
    // written keys.
    records::RulePreview preview{7, {{"2024-01-06", "Карта", "-105.00", "RUB", "КИНО", "Прочее"}}, 1};
    EXPECT_EQ(records::to_json(preview),
              R"({"affected":7,"changes":[{"date":"2024-01-06","account_name":"Карта","amount":"-105.00",)"
              R"("currency":"RUB","description":"КИНО","from":"Прочее"}],"manual":1})");
}

}  // namespace
}  // namespace korvelin
