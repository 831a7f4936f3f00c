/*
 * Checks that a rule's needle, the literal text kept beside its pattern, has no say in which
 * category is chosen. One directory carries needles and a copy has them emptied; both are asked
 * about the same texts on the income and the spending side, and a differing name fails the test. A
 * second test pins the needles derived from two rule texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "category/category.hpp"

namespace korvelin {
namespace {

// A null result becomes an empty string, so two directories that both find nothing compare equal.
std::string found(const category::Categories& dir, std::string_view text, bool income) {
    const category::Category* category = category::match_rules(dir, {text, text}, income);
    return category ? category->name : "";
}

// The needles only skip the engine: the built-in set and rules of every form choose the
// category the patterns alone choose, lookalike letters and capitals included.
TEST(CategoryRuleNeedles, SkippingByNeedleChoosesAsTheEngineAlone) {
    category::Categories with_needles = category::builtin();
    // There is no end check: the loop relies on the built-in set holding a spending category.
    std::size_t spending = 0;
    while (with_needles.categories[spending].kind != category::CategoryKind::spending) ++spending;
    for (std::string_view text : {"mcc:5411", "re:^ООО Ромашк[аи]", "SHOP017", "phone:79161234567", "Kafe"}) {
        auto pattern = category::parse_rule(text);
        ASSERT_TRUE(pattern.ok()) << pattern.error();
        // Inserting at the front makes each new rule the newest, so "Kafe", added last, is tried
        // first.
        with_needles.rules.insert(with_needles.rules.begin(),
                                  category::CategoryRule{*pattern, spending, category::rule_needle(text)});
    }
    category::Categories engine_alone = with_needles;
    int needles = 0;
    for (category::CategoryRule& rule : engine_alone.rules) {
        needles += rule.needle.pieces.empty() ? 0 : 1;
        rule.needle = {};
    }
    // Without this floor the test could pass emptily: if rules had no needles, both directories
    // would be identical.
    EXPECT_GE(needles, 8);

    const std::vector<std::string> texts = {
        "Оплата в PYATEROCHKA 1234 MOSCOW RUS",
        "оплата в pyaterochka",
        "Снятие наличных в банкомате",
        "YANDEX*4121*TAXI",
        "MAGNIT\\THA\\BANGKOK",
        "Покупка MCC5411",
        "Покупка mcc5411",
        "ооо ромашки",
        "ООО РОМАШКА",
        "Оплата ſHOP017",
        "\u212Aafe у дома",
        "Перевод +7 (916) 123-45-67",
        "",
        "\xff не текст",
    };
    for (const std::string& text : texts) {
        for (const bool income : {false, true}) {
            SCOPED_TRACE(text + (income ? " / доход" : " / расход"));
            EXPECT_EQ(found(with_needles, text, income), found(engine_alone, text, income));
        }
    }
    // The lookalikes did match, so the cases above test the refusal to fold them.
    EXPECT_NE(found(with_needles, "Оплата ſHOP017", false), "");
    EXPECT_NE(found(with_needles, "\u212Aafe у дома", false), "");
}

TEST(CategoryRuleNeedles, MccRuleNeedsItsWord) {
    EXPECT_EQ(category::rule_needle("mcc:5411").pieces, std::vector<std::string>{"mcc5411"});
    EXPECT_EQ(category::rule_needle("re:Такси\\b").pieces, std::vector<std::string>{"такси"});
}

}  // namespace
}  // namespace korvelin
