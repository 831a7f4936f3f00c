/*
 * Checks how a bank account number is recognised, classified and found inside running text.
 * classify takes one whole string and gives its five-character head, kind, currency and holder, or
 * nothing when the shape is wrong. currency_by_code and number_pattern are also tested on their
 * own, the pattern on numbers embedded in sentences. The last test joins the two paths by handing
 * what the pattern finds to classify, so both have to accept the same two shapes: 20 digits, or
 * five digits, RUR and seven digits.
 */
#include "accounts/classify.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvelin::accounts {
namespace {

struct ClassCase {
    const char* number;
    const char* kind;
    // Empty when the class is known but the currency code is not: 40702999000000000001 is still an
    // organisation's account, though 999 gives no currency.
    std::optional<std::string> currency;
    // A placeholder in angle brackets for entrepreneurs, organisations and the treasury; empty for
    // individuals, banks and the fallback kind.
    std::optional<std::string> holder;
};

// In a 20-digit number the currency code is characters six to eight: 40802840500000001234 splits
// into 40802 and 840, hence USD. In the 15-character shape RUR stands in the same place. The head
// 50000 falls back to the plain kind "счёт", yet its code 051 is still read as AMD.
TEST(AccountClass, ClassTableByPrefixAndCurrency) {
    const ClassCase cases[] = {
        {.number = "40817810099910004312", .kind = "счёт физлица", .currency = "RUB", .holder = std::nullopt},
        {.number = "40802840500000001234", .kind = "счёт ИП", .currency = "USD", .holder = "<ИП>"},
        {.number = "42301978000000000001", .kind = "вклад физлица", .currency = "EUR", .holder = std::nullopt},
        {.number = "42605156000000000001", .kind = "вклад физлица-нерезидента", .currency = "CNY",
         .holder = std::nullopt},
        {.number = "40820840000000000001", .kind = "счёт физлица-нерезидента", .currency = "USD",
         .holder = std::nullopt},
        {.number = "40914810000000000001", .kind = "кошелёк физлица", .currency = "RUB", .holder = std::nullopt},
        {.number = "45507810000000000001", .kind = "кредит физлица", .currency = "RUB", .holder = std::nullopt},
        {.number = "30233810000000000001", .kind = "транзитный счёт банка", .currency = "RUB", .holder = std::nullopt},
        {.number = "30101810400000000225", .kind = "корсчёт банка", .currency = "RUB", .holder = std::nullopt},
        {.number = "47422398000000000001", .kind = "расчётный счёт банка", .currency = "KZT", .holder = std::nullopt},
        {.number = "70601810000000000001", .kind = "счёт доходов и расходов банка", .currency = "RUB",
         .holder = std::nullopt},
        {.number = "40702999000000000001", .kind = "счёт организации", .currency = std::nullopt,
         .holder = "<организация>"},
        {.number = "40807978000000000001", .kind = "счёт организации-нерезидента", .currency = "EUR",
         .holder = "<организация>"},
        {.number = "40603810000000000001", .kind = "счёт госорганизации", .currency = "RUB", .holder = "<организация>"},
        {.number = "03100643000000000001", .kind = "казначейский счёт", .currency = "RUB", .holder = "<казначейство>"},
        {.number = "40102810445370000059", .kind = "счёт казначейства", .currency = "RUB", .holder = "<казначейство>"},
        {.number = "50000051000000000000", .kind = "счёт", .currency = "AMD", .holder = std::nullopt},
        {.number = "40817RUR0000001", .kind = "счёт физлица", .currency = "RUB", .holder = std::nullopt},
        {.number = "40702RUR0000001", .kind = "счёт организации", .currency = "RUB", .holder = "<организация>"},
    };
    for (const ClassCase& c : cases) {
        auto got = classify(c.number);
        // A refused number ends the test here, because the checks below dereference the result;
        // those only record a failure and let the remaining cases run.
        ASSERT_TRUE(got) << c.number;
        EXPECT_EQ(got->head, std::string(c.number).substr(0, 5)) << c.number;
        EXPECT_EQ(got->kind, c.kind) << c.number;
        EXPECT_EQ(got->currency, c.currency) << c.number;
        EXPECT_EQ(got->holder, c.holder) << c.number;
    }
}

// classify has to match the text from end to end and neither trims nor normalises it, so one
// trailing space is enough for a refusal.
TEST(AccountClass, OtherShapesAreNotAccountNumbers) {
    for (const char* text : {
             "40817RUB0000001",           // RUB, not RUR
             "40817rur0000001",           // lower case
             "4081781009991000431",       // 19 digits
             "408178100999100043121",     // 21 digits
             "40817 810 0 9991 0004312",  // written with spaces
             "40817810099910004312 ",
             "4081781009991000431A",
             "KZ86125KZT5004100100",  // a Kazakh IBAN, also 20 characters
             "",
             "٤٠٨١٧٨١٠٠٩٩٩١٠٠٠٤٣١٢",  // not ASCII digits
         })
        EXPECT_FALSE(classify(text)) << text;
}

// Codes are compared as text, not as numbers: "051" is found and "51" is not. Three characters are
// necessary but not sufficient, as "999" shows.
TEST(AccountClass, CurrencyByCodeNeedsExactlyThreeCharacters) {
    EXPECT_EQ(currency_by_code("810"), "RUB");
    EXPECT_EQ(currency_by_code("643"), "RUB");
    EXPECT_EQ(currency_by_code("RUR"), "RUB");
    EXPECT_EQ(currency_by_code("051"), "AMD");
    EXPECT_EQ(currency_by_code("981"), "GEL");
    EXPECT_EQ(currency_by_code("933"), "BYN");
    EXPECT_EQ(currency_by_code("51"), std::nullopt);
    EXPECT_EQ(currency_by_code("8100"), std::nullopt);
    EXPECT_EQ(currency_by_code("rur"), std::nullopt);
    EXPECT_EQ(currency_by_code("999"), std::nullopt);
}

// Match positions are used as byte offsets. In "сч.40817RUR0000001." the two Cyrillic letters take
// four bytes and the dot one, so the match runs from 5 to 20 and substr copies 15 bytes.
std::optional<std::string> first_number(std::string_view text) {
    auto m = regex::find(number_pattern(), text);
    if (!m) return std::nullopt;
    return std::string(text.substr(m->start(), m->end() - m->start()));
}

// A digit or a capital Latin letter touching the number on either side rules it out; spaces,
// punctuation, "№" and lower-case letters do not.
TEST(AccountClass, NumberPatternFindsOnlyFreeStandingNumbers) {
    EXPECT_EQ(first_number("Перевод на счёт 40817810099910004312, спасибо"), "40817810099910004312");
    EXPECT_EQ(first_number("сч.40817RUR0000001."), "40817RUR0000001");
    EXPECT_EQ(first_number("р/с№40702810000000000001"), "40702810000000000001");
    EXPECT_EQ(first_number("x40817810099910004312"), "40817810099910004312");  // only capitals block
    EXPECT_EQ(first_number("408178100999100043121"), std::nullopt);          // inside 21 digits
    EXPECT_EQ(first_number("1 40817810099910004312 0"), "40817810099910004312");
    EXPECT_EQ(first_number("X40817810099910004312"), std::nullopt);
    EXPECT_EQ(first_number("40817810099910004312A"), std::nullopt);
    EXPECT_EQ(first_number("KZ86125KZT5004100100"), std::nullopt);
    // The pattern is one shared object: repeated calls return a reference to the same instance.
    EXPECT_EQ(&number_pattern(), &number_pattern());
}

TEST(AccountClass, NumberPatternFindsEveryNumberInAText) {
    const std::string text = "с 40817810099910004312 на 40802840500000001234 и 12345RUR1234567";
    auto all = regex::find_all(number_pattern(), text);
    // Guards the indexing below, which relies on matches coming in text order.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(classify(*all[1].group(text, 0))->kind, "счёт ИП");
    EXPECT_EQ(classify(*all[2].group(text, 0))->currency, "RUB");
}

}  // namespace
}  // namespace korvelin::accounts
