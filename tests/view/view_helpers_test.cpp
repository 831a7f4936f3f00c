// Small pieces other views lean on: the bank guess of own transfers, money texts of
// analytics columns, and the test of one category rule against one text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "category/category.hpp"
#include "category/rule_match.hpp"
#include "support/must.hpp"
#include "support/timing.hpp"
#include "view/amount_texts.hpp"
#include "view/bank_template.hpp"

namespace korvelin {
namespace {

using testing::must;
using view::completeness::guess_source;
using view::completeness::SourceGuess;

TEST(ViewHelpersBanks, GuessesTheFirstMatchingBankWithoutRegardToCase) {
    struct Case {
        std::string text;
        // nullopt means no bank was recognised. That differs from a guess whose second field is
        // empty, as for "ВТБ Онлайн", which still counts as a match.
        std::optional<SourceGuess> expected;
    };
    const std::vector<Case> cases = {
        {"Перевод в Тинькофф по номеру телефона", SourceGuess{"Т-Банк", "t-bank"}},
        {"перевод tinkoff bank", SourceGuess{"Т-Банк", "t-bank"}},
        {"ПЕРЕВОД В Т-БАНК", SourceGuess{"Т-Банк", "t-bank"}},
        {"Перевод Сбер через ВТБ", SourceGuess{"Сбербанк", "sber"}},  // the earlier row wins
        {"ВТБ Онлайн", SourceGuess{"ВТБ", ""}},
        {"Пополнение Вайлдберриз", SourceGuess{"Wildberries Банк", ""}},
        {"Перевод в Дом РФ", SourceGuess{"ДОМ.РФ", "dom-rf"}},
        {"на счёт в ДОМ.РФ", SourceGuess{"ДОМ.РФ", "dom-rf"}},
        {"ALFA-BANK перевод", SourceGuess{"Альфа-Банк", "alfa"}},
        {"Россельхозбанк", SourceGuess{"РСХБ", "rshb"}},
        {"Фридом Финанс", SourceGuess{"Freedom", "freedom"}},
        {"Перевод Ивану", std::nullopt},
        {"", std::nullopt},
    };
    // The text is streamed into the failure message because the loop would otherwise not show
    // which row broke; EXPECT lets the remaining rows run.
    for (const Case& c : cases) EXPECT_EQ(guess_source(c.text), c.expected) << c.text;
}

TEST(ViewHelpersBanks, TableHasElevenRowsInOrderAndIsBuiltOnce) {
    const auto table = view::completeness::bank_template();
    // ASSERT, not EXPECT: the fixed indexes below would read past the end of a shorter table.
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table.front().name, "ДОМ.РФ");
    // The order of these two neighbours decides texts that name both banks: "Перевод Сбер через
    // ВТБ" gives Сбербанк only while row 6 stands before row 7.
    EXPECT_EQ(table[6].name, "Сбербанк");
    EXPECT_EQ(table[7].name, "ВТБ");
    EXPECT_EQ(table.back().bank, "freedom");
    // Equal data pointers show that a second call hands out the same storage instead of building
    // new rows.
    EXPECT_EQ(view::completeness::bank_template().data(), table.data());
}

TEST(ViewHelpersAmounts, MoneyTextsInOrderHalfToEven) {
    EXPECT_TRUE(view::analytics::amount_texts({}).empty());
    // The first two amounts are exact ties, kept exact by parsing them from text: 1.005 goes down
    // to the even 1.00, 1.015 up to the even 1.02. Rounding half up would give 1.01 for the first.
    // -0.001 rounds to zero and must lose its minus sign.
    const std::vector<Decimal> amounts = {must(Decimal::parse("1.005")), must(Decimal::parse("1.015")),
                                          must(Decimal::parse("-2.5")), Decimal::from_int(0),
                                          must(Decimal::parse("-0.001"))};
    EXPECT_EQ(view::analytics::amount_texts(amounts),
              (std::vector<std::string>{"1.00", "1.02", "-2.50", "0.00", "0.00"}));
}

TEST(ViewHelpersRuleTest, EmptyTextNeverMatches) {
    // As a plain regex this pattern accepts the empty string, so the false result must come from
    // the matcher's own rule on empty text.
    const RegexPtr empty_only = must(category::parse_rule("re:^$"));
    EXPECT_FALSE(category::rule_matches_text(*empty_only, ""));
    const RegexPtr anything = must(category::parse_rule("re:.*"));
    EXPECT_FALSE(category::rule_matches_text(*anything, ""));
    // The same pattern accepts "x", which rules out a broken pattern as the reason for the false
    // above.
    EXPECT_TRUE(category::rule_matches_text(*anything, "x"));
}

TEST(ViewHelpersRuleTest, MatchesSomewhereInTheTextWithLookAroundAndBackReferences) {
    EXPECT_TRUE(category::rule_matches_text(*must(category::parse_rule("кофе")), "Покупка: КОФЕ хауз"));
    EXPECT_TRUE(category::rule_matches_text(*must(category::parse_rule(R"(re:(?<=оплата )такси)")), "оплата такси"));
    EXPECT_FALSE(category::rule_matches_text(*must(category::parse_rule(R"(re:(?<=оплата )такси)")), "вызов такси"));
    // The back-reference needs the same digit twice in a row: 4477 has 44, while 4747 repeats
    // digits only at a distance.
    EXPECT_TRUE(category::rule_matches_text(*must(category::parse_rule(R"(re:(\d)\1)")), "код 4477"));
    EXPECT_FALSE(category::rule_matches_text(*must(category::parse_rule(R"(re:(\d)\1)")), "код 4747"));
    // The rule is written with a colon, yet it has to find the code in "MCC5812", which has none.
    EXPECT_TRUE(category::rule_matches_text(*must(category::parse_rule("mcc:5812")), "Кафе MCC5812"));
}

TEST(ViewHelpersRuleTest, RunawayBacktrackingIsNoMatchWithinASecond) {
    // Nested repeats can split 30 letters in 2^29 ways, and the final "!" makes each split fail at
    // the end anchor, so naive backtracking would try them all.
    const RegexPtr runaway = must(category::parse_rule("re:(a+)+$"));
    const std::string text = std::string(30, 'a') + "!";
    const auto started = testing::thread_cpu_time();
    EXPECT_FALSE(category::rule_matches_text(*runaway, text));
    // No match is also the true answer for this text, so only the time bound reveals a search that
    // ran through every split.
    EXPECT_LT(testing::thread_cpu_time() - started, testing::cpu_bound(std::chrono::seconds(1)));
}

}  // namespace
}  // namespace korvelin
