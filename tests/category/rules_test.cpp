/*
 * Pins how a rule text becomes a pattern, how match_rules picks among ordered rules, how the
 * lookups compare keys, and what the built-in directory holds. A rule, a party entry and a manual
 * entry refer to a category by its index in the categories vector, not by its id, so reordering
 * that vector changes their meaning. Rules are stored newest first, and the helper directory()
 * turns oldest-first test data into that order.
 */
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
    // The prefix decides the reading. A lower-case "mcc:" asks for MCC and the digits as a whole
    // word in capitals, so MCC54110 and XMCC5411 fail. "re:" is a pattern that ignores case. Text
    // without a known prefix is literal and ignores case: "a.b" does not match "axb", and
    // "MCC:5411" is plain text because the prefix itself is compared exactly.
    const std::vector<Case> cases = {
        {.rule = "mcc:5411", .text = "Оплата MCC5411 PYATEROCHKA", .matches = true},
        {.rule = "mcc:5411", .text = "MCC5411", .matches = true},
        {.rule = "mcc:5411", .text = "mcc5411", .matches = false},
        {.rule = "mcc:5411", .text = "MCC54110", .matches = false},
        {.rule = "mcc:5411", .text = "XMCC5411", .matches = false},
        {.rule = "mcc:541", .text = "MCC541", .matches = true},
        {.rule = "mcc:541199", .text = "MCC541199", .matches = true},
        {.rule = "mcc:541199", .text = "MCC5411", .matches = false},
        {.rule = "re:mcc5411", .text = "MCC5411", .matches = true},
        {.rule = "MCC:5411", .text = "оплата mcc:5411", .matches = true},
        {.rule = "MCC:5411", .text = "MCC:5411", .matches = true},
        {.rule = "MCC:5411", .text = "MCC5411", .matches = false},
        {.rule = "Пятёрочка", .text = "ПЯТЁРОЧКА 123", .matches = true},
        {.rule = "ооо ромашка", .text = "ООО РОМАШКА", .matches = true},
        {.rule = "ооо ромашка", .text = "ООО  РОМАШКА", .matches = false},
        {.rule = "a.b", .text = "axb", .matches = false},
        {.rule = "a.b", .text = "A.B", .matches = true},
        {.rule = "re:\\bМЕТРО\\b", .text = "метро", .matches = true},
        {.rule = "re:\\bМЕТРО\\b", .text = "МЕТРОПОЛИС", .matches = false},
        {.rule = "<казначейство>", .text = "<казначейство>", .matches = true},
        {.rule = "phone:79161234567", .text = "+7 (916) 123-45-67", .matches = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule + " / " + c.text);
        auto rule = category::parse_rule(c.rule);
        ASSERT_TRUE(rule.ok()) << rule.error();
        // The first star opens the parse result, the second the pattern it holds.
        EXPECT_EQ(regex::is_match(**rule, c.text), c.matches);
    }
}

TEST(CategoryRules, BadRuleTextsAreRefused) {
    const std::string mcc_text = "mcc: — четыре цифры, например mcc:5411";
    // Each malformed code gets the same message. The input is not trimmed, so a space on either
    // side of the digits is refused, and digits outside ASCII do not count as digits.
    for (const char* text : {"mcc:", "mcc: 5411", "mcc:54a1", "mcc:٥٤١١", "mcc:5411 "}) {
        SCOPED_TRACE(text);
        auto rule = category::parse_rule(text);
        ASSERT_FALSE(rule.ok());
        EXPECT_EQ(rule.error(), mcc_text);
    }
    // A broken pattern is reported when the rule is parsed, before it can be used for matching.
    auto broken = category::parse_rule("re:(");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), "правило категории не разобрано: не закрыта скобка в конце шаблона");
}

TEST(CategoryRules, KindsAreExact) {
    EXPECT_EQ(*category::parse_kind("income"), CategoryKind::income);
    EXPECT_EQ(*category::parse_kind("spending"), CategoryKind::spending);
    EXPECT_EQ(*category::parse_kind("refund"), CategoryKind::refund);
    EXPECT_EQ(*category::parse_kind("outside"), CategoryKind::outside);
    // Neither case nor spaces are forgiven. The refused text is appended as given, so for an empty
    // one the message ends right after the colon and space.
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
        {.id = 1, .code = std::nullopt, .name = "Доход", .kind = CategoryKind::income},
        {.id = 2, .code = std::nullopt, .name = "Траты", .kind = CategoryKind::spending},
        {.id = 3, .code = std::nullopt, .name = "Возвраты", .kind = CategoryKind::refund},
        {.id = 4, .code = std::nullopt, .name = "Вне", .kind = CategoryKind::outside},
    };
    // Walks backwards because match_rules expects the newest rule first: {{3, "перевод"}, {0,
    // "перевод"}} is stored as the rule for 0, then the rule for 3. The parse result is opened
    // unchecked, so the rule texts passed in must be valid.
    for (auto it = oldest_first.rbegin(); it != oldest_first.rend(); ++it)
        out.rules.push_back({*category::parse_rule(it->second), it->first});
    return out;
}

std::string matched(const category::Categories& dir, std::initializer_list<std::string_view> texts, bool income) {
    const category::Category* found = category::match_rules(dir, texts, income);
    // The dash stands for "no category"; no category in these tests bears that name.
    return found ? found->name : "-";
}

TEST(CategoryRules, NewestFittingRuleWins) {
    // Stored order is "re:.*" (Траты), "магазин" (Возвраты), "ozon" (Траты), "re:^$" (Доход),
    // "ozon" (Доход). For OZON as income the first three are skipped by kind, "re:^$" does not
    // fit, and the oldest rule gives Доход.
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

    // An outside category can be chosen on both sides. As income the newer Доход rule wins; as
    // spending that rule is skipped and the older Вне rule is reached.
    auto outside = directory({{3, "перевод"}, {0, "перевод"}});
    EXPECT_EQ(matched(outside, {"перевод"}, true), "Доход");
    EXPECT_EQ(matched(outside, {"перевод"}, false), "Вне");
    EXPECT_EQ(matched(category::Categories{}, {"перевод"}, false), "-");
}

// A text that is not UTF-8 is checked once and never matches; the operation's other
// texts are still searched by every rule.
TEST(CategoryRules, TextNotUtf8NeverMatchesTheOthersStillDo) {
    auto dir = directory({{0, "ozon"}, {1, "re:.*"}});
    // The bad byte rules out the whole text, so its readable OZON part does not count and even
    // "re:.*" finds nothing.
    EXPECT_EQ(matched(dir, {"OZON \xff", "", ""}, false), "-");
    EXPECT_EQ(matched(dir, {"OZON \xff", "", ""}, true), "-");
    // A lead byte with no continuation spoils the first text only; the second still meets the
    // "ozon" rule.
    EXPECT_EQ(matched(dir, {"\xc3", "OZON", ""}, true), "Доход");
    // These three bytes would encode a surrogate, which UTF-8 forbids although the byte pattern
    // looks regular.
    EXPECT_EQ(matched(dir, {"\xed\xa0\x80", "", "Магазин"}, false), "Траты");
}

TEST(CategoryRules, LookupsAreExact) {
    auto dir = category::builtin();
    // The values are indexes: 0 is Зарплата and 4 is Возврат, whose id is 5.
    dir.party["Работодатель"] = 0;
    dir.manual[{"t-bank/card", "fp1"}] = 4;
    EXPECT_EQ(category::party_category(dir, "Работодатель")->name, "Зарплата");
    EXPECT_EQ(category::party_category(dir, "работодатель"), nullptr);
    EXPECT_EQ(category::manual_category(dir, "t-bank/card", "fp1")->name, "Возврат");
    EXPECT_EQ(category::manual_category(dir, "t-bank/card", "fp2"), nullptr);
    // The key is an ordered pair, so swapping its halves finds nothing.
    EXPECT_EQ(category::manual_category(dir, "fp1", "t-bank/card"), nullptr);
    EXPECT_EQ(category::find_by_code(dir, "securities")->name, "Покупка и продажа бумаг");
    EXPECT_EQ(category::find_by_code(dir, "Salary"), nullptr);
    // Some built-in categories have no code; an empty code must not pick one of them.
    EXPECT_EQ(category::find_by_code(dir, ""), nullptr);
    EXPECT_EQ(category::find_by_name(dir, "Налоги и штрафы")->id, 27);
    EXPECT_EQ(category::find_by_name(dir, "налоги и штрафы"), nullptr);
}

TEST(CategoryRules, BuiltinSetInItsOrder) {
    auto dir = category::builtin();
    ASSERT_EQ(dir.categories.size(), 35u);
    ASSERT_EQ(dir.rules.size(), 32u);
    // Ids run from 1 without gaps, so id equals index plus one. Code that stores indexes and code
    // that stores ids differ by exactly this one.
    for (std::size_t i = 0; i < dir.categories.size(); ++i) EXPECT_EQ(dir.categories[i].id, std::int64_t(i + 1));
    const std::vector<std::string> codes = {"salary",   "interest", "cashback", "other_income", "refund",
                                            "fee",      "cash",     "other",    "people",       "own",
                                            "coupons",  "dividends", "securities"};
    // The list covers indexes 0 to 12; the check after it shows that index 13 has no code.
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(dir.categories[i].code, codes[i]);
    EXPECT_FALSE(dir.categories[13].code.has_value());
    EXPECT_EQ(dir.categories[30].name, "ЖКХ");
    EXPECT_EQ(dir.categories[34].name, "Развлечения");
    EXPECT_EQ(dir.categories[34].kind, CategoryKind::spending);
    EXPECT_EQ(dir.categories[29].kind, CategoryKind::outside);
    // Newest first: the supplement's "Путешествия" rule, ..., the initial "Наличные" rule.
    EXPECT_EQ(dir.categories[dir.rules.front().category].name, "Путешествия");
    // Rule order is part of the contract, since the first fitting rule wins: moving a rule can
    // change the category of a text that several rules match.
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
    // The side matters as much as the text. Spending and refund rules are skipped for income, so
    // the transfer to a brokerage account must reach a category of another kind, while MCC5411 as
    // income is left without one. MAGNIT\THA\BANGKOK names a shop as well as a foreign city and
    // must still come out as Путешествия.
    const std::vector<Case> cases = {
        {.text = "Оплата в PYATEROCHKA 1234 MOSCOW RUS", .income = false, .category = "Супермаркеты"},
        {.text = "Снятие наличных в банкомате", .income = false, .category = "Наличные"},
        {.text = "YANDEX*4121*TAXI", .income = false, .category = "Такси"},
        {.text = "Оплата в THA, BANGKOK", .income = false, .category = "Путешествия"},
        {.text = "MAGNIT\\THA\\BANGKOK", .income = false, .category = "Путешествия"},
        {.text = "<казначейство>", .income = false, .category = "Налоги и штрафы"},
        {.text = "Перевод на брокерский счёт", .income = true, .category = "Инвестиции"},
        {.text = "Оплата MCC5411", .income = true, .category = "-"},
        {.text = "Оплата квартплаты", .income = false, .category = "ЖКХ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(matched(dir, {c.text}, c.income), c.category);
    }
}

}  // namespace
}  // namespace korvelin
