#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "category/category.hpp"

namespace korvelin {
namespace {

using category::CategoryKind;

TEST(CategoryRules, RuleTextsMatchAsWritten) {
    struct Case {
        std::string rule;
        std::string text;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"mcc:5411", "Оплата MCC5411 PYATEROCHKA", true},
        {"mcc:5411", "MCC5411", true},
        {"mcc:5411", "mcc5411", false},
        {"mcc:5411", "MCC54110", false},
        {"mcc:5411", "XMCC5411", false},
        {"mcc:541", "MCC541", true},
        {"mcc:541199", "MCC541199", true},
        {"mcc:541199", "MCC5411", false},
        {"re:mcc5411", "MCC5411", true},
        {"MCC:5411", "оплата mcc:5411", true},
        {"MCC:5411", "MCC:5411", true},
        {"MCC:5411", "MCC5411", false},
        {"Пятёрочка", "ПЯТЁРОЧКА 123", true},
        {"ооо ромашка", "ООО РОМАШКА", true},
        {"ооо ромашка", "ООО  РОМАШКА", false},
        {"a.b", "axb", false},
        {"a.b", "A.B", true},
        {"re:\\bМЕТРО\\b", "метро", true},
        {"re:\\bМЕТРО\\b", "МЕТРОПОЛИС", false},
        {"<казначейство>", "<казначейство>", true},
        {"phone:79161234567", "+7 (916) 123-45-67", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule + " / " + c.text);
        auto rule = category::parse_rule(c.rule);
        ASSERT_TRUE(rule.ok()) << rule.error();
        EXPECT_EQ(regex::is_match(**rule, c.text), c.matches);
    }
}

TEST(CategoryRules, BadRuleTextsAreRefused) {
    const std::string mcc_text = "mcc: — четыре цифры, например mcc:5411";
    for (const char* text : {"mcc:", "mcc: 5411", "mcc:54a1", "mcc:٥٤١١", "mcc:5411 "}) {
        SCOPED_TRACE(text);
        auto rule = category::parse_rule(text);
        ASSERT_FALSE(rule.ok());
        EXPECT_EQ(rule.error(), mcc_text);
    }
    auto broken = category::parse_rule("re:(");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().rfind("правило категории не разобран: ", 0), 0u) << broken.error();
    EXPECT_EQ(broken.error().find("псевдоним"), std::string::npos);
}

TEST(CategoryRules, KindsAreExact) {
    EXPECT_EQ(*category::parse_kind("income"), CategoryKind::income);
    EXPECT_EQ(*category::parse_kind("spending"), CategoryKind::spending);
    EXPECT_EQ(*category::parse_kind("refund"), CategoryKind::refund);
    EXPECT_EQ(*category::parse_kind("outside"), CategoryKind::outside);
    for (const char* text : {"Income", " income", "income ", ""}) {
        auto kind = category::parse_kind(text);
        ASSERT_FALSE(kind.ok());
        EXPECT_EQ(kind.error(), std::string("неизвестный вид категории: ") + text);
    }
}

// A directory of four categories, one of each kind (indexes 0..3), with rules given
// oldest first.
category::Categories directory(const std::vector<std::pair<std::size_t, std::string>>& oldest_first) {
    category::Categories out;
    out.categories = {
        {1, std::nullopt, "Доход", CategoryKind::income},
        {2, std::nullopt, "Траты", CategoryKind::spending},
        {3, std::nullopt, "Возвраты", CategoryKind::refund},
        {4, std::nullopt, "Вне", CategoryKind::outside},
    };
    for (auto it = oldest_first.rbegin(); it != oldest_first.rend(); ++it)
        out.rules.push_back({*category::parse_rule(it->second), it->first});
    return out;
}

std::string matched(const category::Categories& dir, std::initializer_list<std::string_view> texts, bool income) {
    const category::Category* found = category::match_rules(dir, texts, income);
    return found ? found->name : "-";
}

TEST(CategoryRules, NewestFittingRuleWins) {
    auto dir = directory({{0, "ozon"}, {0, "re:^$"}, {1, "ozon"}, {2, "магазин"}, {1, "re:.*"}});
    // The newest rule (any text) takes the spending side, on the party text alone.
    EXPECT_EQ(matched(dir, {"", "", "Магазин"}, false), "Траты");
    // Older spending rule loses to it even when it matches the description.
    EXPECT_EQ(matched(dir, {"OZON", "", ""}, false), "Траты");
    // Income side skips spending and refund rules.
    EXPECT_EQ(matched(dir, {"OZON", "", ""}, true), "Доход");
    // Empty texts never match, even a rule for the empty text.
    EXPECT_EQ(matched(dir, {"", "", ""}, true), "-");
    EXPECT_EQ(matched(dir, {}, false), "-");

    auto outside = directory({{3, "перевод"}, {0, "перевод"}});
    EXPECT_EQ(matched(outside, {"перевод"}, true), "Доход");
    EXPECT_EQ(matched(outside, {"перевод"}, false), "Вне");
    EXPECT_EQ(matched(category::Categories{}, {"перевод"}, false), "-");
}

TEST(CategoryRules, LookupsAreExact) {
    auto dir = category::builtin();
    dir.party["Работодатель"] = 0;
    dir.manual[{"t-bank/card", "fp1"}] = 4;
    EXPECT_EQ(category::party_category(dir, "Работодатель")->name, "Зарплата");
    EXPECT_EQ(category::party_category(dir, "работодатель"), nullptr);
    EXPECT_EQ(category::manual_category(dir, "t-bank/card", "fp1")->name, "Возврат");
    EXPECT_EQ(category::manual_category(dir, "t-bank/card", "fp2"), nullptr);
    EXPECT_EQ(category::manual_category(dir, "fp1", "t-bank/card"), nullptr);
    EXPECT_EQ(category::find_by_code(dir, "securities")->name, "Покупка и продажа бумаг");
    EXPECT_EQ(category::find_by_code(dir, "Salary"), nullptr);
    EXPECT_EQ(category::find_by_code(dir, ""), nullptr);
    EXPECT_EQ(category::find_by_name(dir, "Налоги и штрафы")->id, 27);
    EXPECT_EQ(category::find_by_name(dir, "налоги и штрафы"), nullptr);
}

TEST(CategoryRules, BuiltinSetInItsOrder) {
    auto dir = category::builtin();
    ASSERT_EQ(dir.categories.size(), 35u);
    ASSERT_EQ(dir.rules.size(), 32u);
    for (std::size_t i = 0; i < dir.categories.size(); ++i) EXPECT_EQ(dir.categories[i].id, std::int64_t(i + 1));
    const std::vector<std::string> codes = {"salary",   "interest", "cashback", "other_income", "refund",
                                            "fee",      "cash",     "other",    "people",       "own",
                                            "coupons",  "dividends", "securities"};
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(dir.categories[i].code, codes[i]);
    EXPECT_FALSE(dir.categories[13].code.has_value());
    EXPECT_EQ(dir.categories[30].name, "ЖКХ");
    EXPECT_EQ(dir.categories[34].name, "Развлечения");
    EXPECT_EQ(dir.categories[34].kind, CategoryKind::spending);
    EXPECT_EQ(dir.categories[29].kind, CategoryKind::outside);
    // Newest first: the supplement's "Путешествия" rule, ..., the initial "Наличные" rule.
    EXPECT_EQ(dir.categories[dir.rules.front().category].name, "Путешествия");
    EXPECT_EQ(dir.categories[dir.rules[1].category].name, "Инвестиции");
    EXPECT_EQ(dir.categories[dir.rules.back().category].name, "Наличные");
    EXPECT_TRUE(dir.party.empty());
    EXPECT_TRUE(dir.manual.empty());
}

TEST(CategoryRules, BuiltinRulesClaimTypicalOperations) {
    auto dir = category::builtin();
    struct Case {
        std::string text;
        bool income;
        std::string category;
    };
    const std::vector<Case> cases = {
        {"Оплата в PYATEROCHKA 1234 MOSCOW RUS", false, "Супермаркеты"},
        {"Снятие наличных в банкомате", false, "Наличные"},
        {"YANDEX*4121*TAXI", false, "Такси"},
        {"Оплата в THA, BANGKOK", false, "Путешествия"},
        {"MAGNIT\\THA\\BANGKOK", false, "Путешествия"},
        {"<казначейство>", false, "Налоги и штрафы"},
        {"Перевод на брокерский счёт", true, "Инвестиции"},
        {"Оплата MCC5411", true, "-"},
        {"Оплата квартплаты", false, "ЖКХ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(matched(dir, {c.text}, c.income), c.category);
    }
}

}  // namespace
}  // namespace korvelin
