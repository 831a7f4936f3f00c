/*
 * Checks how personal data in a bank description is replaced by placeholders. The rules form an
 * ordered list: apply_anon_rules runs a text through them, while apply_rule runs a single one,
 * which lets a test show what a late rule would do on its own. Two helpers are also tested
 * directly: the choice of placeholder for an account number, and the card mask pattern, whose
 * first group holds the last four digits.
 */
#include "registry/anon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvelin {
namespace {

TEST(RegistryAnon, RulesMaskPersonalData) {
    struct Case {
        std::string text;
        std::string cleaned;
    };
    // Rows come in near pairs that mark where masking stops: six stars between the card digits are
    // masked but three are not, twelve digits become a number but eight stay, and a full name in
    // lower case is left alone. Text around the masked part, including a final full stop or comma,
    // must survive unchanged.
    const std::vector<Case> cases = {
        {"Оплата 220220******1234 магазин", "Оплата <карта> магазин"},
        {"Оплата 5536++++++9876", "Оплата <карта>"},
        {"Оплата 220220***1234", "Оплата 220220***1234"},
        {"Перевод на KZ86125KZT5004100100 Фридом", "Перевод на <счёт KZ> Фридом"},
        {"Оплата по счёту 40702810900000012345, без НДС", "Оплата по счёту <счёт организации>, без НДС"},
        {"Вклад 42301840500000001234", "Вклад <вклад физлица USD>"},
        {"Со счёта 40817810099910004312", "Со счёта <счёт физлица>"},
        {"Перевод 40817RUR0012345 ok", "Перевод <счёт физлица> ok"},
        {"По номеру +7 (912) 345-67-89 ок", "По номеру <телефон> ок"},
        {"По номеру 8 912 345 67 89", "По номеру <телефон>"},
        {"По номеру 79123456789", "По номеру <телефон>"},
        {"По номеру +79123456789", "По номеру <телефон>"},
        {"СБП A41231518412040000011400011501", "СБП <id СБП>"},
        {"Перевод Иванов Иван Иванович", "Перевод <ФИО>"},
        {"Перевод Петрова Анна Сергеевна", "Перевод <ФИО>"},
        {"ПЕРЕВОД ИВАНОВ ИВАН ИВАНОВИЧ", "ПЕРЕВОД <ФИО>"},
        {"Перевод от Иван Иванович И. сообщение", "Перевод от <ФИО> сообщение"},
        {"Перевод: Анна Сергеевна П.", "Перевод: <ФИО>"},
        {"Получатель И. Пётр Ильич", "Получатель <ФИО>"},
        {"Получатель Ольга Никитична.", "Получатель <ФИО>."},
        {"перевод иванов иван иванович", "перевод иванов иван иванович"},
        {"Договор 123456789012", "Договор <номер>"},
        {"Заказ 12345678", "Заказ 12345678"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(registry::apply_anon_rules(c.text), c.cleaned);
    }
}

TEST(RegistryAnon, EarlierRulesTakeTheirDataFirst) {
    const auto& rules = registry::anon_rules();
    // Stops the test on a shorter list, since rules[11], the last rule, is read next.
    ASSERT_EQ(rules.size(), 12u);
    // The account number is classed before the digit-run rule sees it; so is the phone.
    EXPECT_EQ(registry::apply_rule(rules[11], "40702810900000012345"), "<номер>");
    // The same twenty digits now pass through the whole list and get the more exact placeholder.
    EXPECT_EQ(registry::apply_anon_rules("40702810900000012345"), "<счёт организации>");
    EXPECT_EQ(registry::apply_anon_rules("+7 912 345-67-89 и 123456789"), "<телефон> и <номер>");
}

// The leading digits pick the class and digits six to eight the currency: 42301 978 gives a
// deposit in EUR, while 999 names no currency and adds nothing. An unknown class or a number that
// is too short falls back to the general placeholder.
TEST(RegistryAnon, AccountPlaceholderByClass) {
    EXPECT_EQ(registry::account_placeholder("40817810000000000001"), "<счёт физлица>");
    EXPECT_EQ(registry::account_placeholder("40702999000000000001"), "<счёт организации>");  // no currency
    EXPECT_EQ(registry::account_placeholder("42301978000000000001"), "<вклад физлица EUR>");
    EXPECT_EQ(registry::account_placeholder("50000810000000000001"), "<счёт>");
    EXPECT_EQ(registry::account_placeholder("12345"), "<счёт>");
}

TEST(RegistryAnon, CardMaskGivesTheLastFourDigits) {
    const std::string text = "Покупка 220220******1234, 5536++++9876 и 4000***1111";
    auto matches = regex::find_all(registry::card_mask_pattern(), text);
    // Three stars are too few for a mask, so the third number in the text gives no match; four
    // plus signs are enough.
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(*matches[0].group(text, 1), "1234");
    EXPECT_EQ(*matches[1].group(text, 1), "9876");
}

}  // namespace
}  // namespace korvelin
