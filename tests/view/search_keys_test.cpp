#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "base/unicode.hpp"
#include "view/search_keys.hpp"
#include "view/translit.hpp"

namespace korvelin::search {
namespace {

Decimal money(std::string_view text) { return *Decimal::parse(text); }

bool finds_text(std::string_view query, std::string_view text) {
    auto k = keys(query);
    return k && text_matches(*k, text);
}

bool finds_amount(std::string_view query, std::string_view amount) {
    auto k = keys(query);
    return k && amount_matches(*k, money(amount));
}

TEST(SearchKeys, BlankQueryGivesNoKeys) {
    for (std::string_view query : {"", " ", "  \t\n", "\u00A0", "\u202F \u3000", "\u2003"}) {
        EXPECT_FALSE(keys(query)) << '"' << query << '"';
    }
}

TEST(SearchKeys, QueryIsTrimmedAndFolded) {
    auto k = keys("  ЁЛКА Ёж\u00A0");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->folded, "елка еж");
}

struct TextCase {
    std::string_view query;
    std::string_view text;
    bool found;
};

TEST(SearchKeys, TextTable) {
    const std::vector<TextCase> cases = {
        // Case and "ё".
        {"Ёлка", "елка", true},
        {"Ёлка", "ЕЛКА", true},
        {"елка", "Ёлка", true},
        {"ЁЛКА", "новогодняя ёлка", true},
        {"пятёрочка", "ПЯТЕРОЧКА 1234 МОСКВА", true},
        // Latin spellings of Russian words, both ways.
        {"yandex", "Яндекс Такси", true},
        {"яндекс", "YANDEX.GO", true},
        {"shchi", "щи да каша", true},
        {"щука", "SCHUKA FISH", true},
        {"щука", "shchuka", true},
        {"shchuka", "Щука", true},
        {"schuka", "щука", true},
        {"хлеб", "KHLEB I SOL", true},
        {"hleb", "Хлебный дом", true},
        {"khleb", "хлеб", true},
        {"xerox", "Ксерокс-центр", true},
        {"ксерокс", "XEROX", true},
        {"wolt", "Вольт доставка", true},
        {"вольт", "WOLT", true},
        {"schastye", "Счастье", false},  // ь between т and е is dropped, not spelled
        {"schaste", "Счастье", true},
        // Apostrophes are dropped on both sides.
        {"d'or", "CAFE DOR", true},
        {"dor", "CAFE D’OR", true},
        {"dor", "CAFE D'OR", true},
        // The wrong keyboard layout.
        {"ghbdtn", "Привет", true},
        {"руддщ", "HELLO", true},
        {"vfuybn", "Магнит", true},
        {"ьфптше", "magnit", true},
        // Plain misses.
        {"молоко", "кефир", false},
        {"yandex", "Сбер", false},
        // A query of only hard or soft signs has an empty Latin key: it finds everything.
        {"ъ", "anything", true},
        {"ьъ", "", true},
        // Text found as text, even when the query is also an amount.
        {"1 500", "перевод 1 500 руб", true},
        {"1500", "счёт 81500", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(finds_text(c.query, c.text), c.found) << c.query << " in " << c.text;
    }
}

struct AmountCase {
    std::string_view query;
    std::string_view amount;
    bool found;
};

TEST(SearchKeys, AmountTable) {
    const std::vector<AmountCase> cases = {
        // A whole query ignores the kopecks and the sign.
        {"1500", "1500.00", true},
        {"1500", "-1500.40", true},
        {"1500", "1500.99", true},
        {"1500", "15000.00", false},
        {"1500", "150.00", false},
        {"1500", "1501.00", false},
        {"1 500", "1500.00", true},
        {"1 500", "-1500.40", true},
        {"1 500", "1500.99", true},
        {"1 500", "15000.00", false},
        {"1 500", "150.00", false},
        {"1\u00A0500", "1500.99", true},
        {"1\u00A0500", "15000.00", false},
        {"1\u202F500", "-1500.40", true},
        {"-1500", "1500.10", true},
        {"+1500", "-1500.00", true},
        {"−1500", "1500.00", true},
        {"–1500", "1500.00", true},
        {"--1500", "1500.00", true},
        {"1500 ₽", "-1500.00", true},
        {"1500₽", "1500.00", true},
        {"0", "-0.50", true},
        // With kopecks: exactly that value, either sign.
        {"1500,5", "1500.50", true},
        {"1500,5", "-1500.50", true},
        {"1500.50", "1500.5", true},
        {"1500.50", "-1500.50", true},
        {"1500,5", "1500.00", false},
        {"1500,5", "1500.55", false},
        {"1500.05", "1500.50", false},
        // Not a number: only the text tests apply.
        {"12.", "12.00", false},
        {".5", "0.50", false},
        {"1500.555", "1500.55", false},
        {"1.500,00", "1500.00", false},
        {"12a", "12.00", false},
        {"1 500 руб", "1500.00", false},
        {"1-500", "1500.00", false},
        {"99999999999999999999999999999999", "1.00", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(finds_amount(c.query, c.amount), c.found) << c.query << " against " << c.amount;
    }
}

TEST(SearchKeys, AmountKeyKinds) {
    auto whole = keys("1 500 ₽");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->amount_kind, AmountKind::whole);
    EXPECT_EQ(whole->amount, money("1500"));
    for (std::string_view query : {"1500,5", "1500.50", "-1500,50"}) {
        auto k = keys(query);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->amount_kind, AmountKind::kopecks) << query;
        EXPECT_EQ(k->amount, money("1500.5")) << query;
    }
    for (std::string_view query : {"12.", ".5", "1500.555", "1.500,00", "12a", "-", "₽"}) {
        auto k = keys(query);
        ASSERT_TRUE(k) << query;
        EXPECT_EQ(k->amount_kind, AmountKind::none) << query;
    }
}

TEST(SearchKeys, LatinKeysKeptOnce) {
    auto privet = keys("ghbdtn");
    ASSERT_TRUE(privet);
    EXPECT_EQ(privet->latin, (std::vector<std::string>{"ghbdtn", "privet"}));
    // Digits and blanks swap to themselves: one key.
    auto number = keys("1 500");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->latin, (std::vector<std::string>{"1 500"}));
    auto hard = keys("ъ");
    ASSERT_TRUE(hard);
    EXPECT_EQ(hard->latin.front(), "");
}

struct Letter {
    std::string_view lower;
    std::string_view upper;
    std::string_view latin;
};

TEST(SearchKeys, TransliterationOfEveryLetter) {
    const std::vector<Letter> letters = {
        {"а", "А", "a"},  {"б", "Б", "b"},   {"в", "В", "v"},   {"г", "Г", "g"},   {"д", "Д", "d"},
        {"е", "Е", "e"},  {"ё", "Ё", "e"},   {"ж", "Ж", "zh"},  {"з", "З", "z"},   {"и", "И", "i"},
        {"й", "Й", "y"},  {"к", "К", "k"},   {"л", "Л", "l"},   {"м", "М", "m"},   {"н", "Н", "n"},
        {"о", "О", "o"},  {"п", "П", "p"},   {"р", "Р", "r"},   {"с", "С", "s"},   {"т", "Т", "t"},
        {"у", "У", "u"},  {"ф", "Ф", "f"},   {"х", "Х", "h"},   {"ц", "Ц", "ts"},  {"ч", "Ч", "ch"},
        {"ш", "Ш", "sh"}, {"щ", "Щ", "sch"}, {"ъ", "Ъ", ""},    {"ы", "Ы", "y"},   {"ь", "Ь", ""},
        {"э", "Э", "e"},  {"ю", "Ю", "yu"},  {"я", "Я", "ya"},
    };
    ASSERT_EQ(letters.size(), 33u);
    for (const auto& l : letters) {
        EXPECT_EQ(translit::to_latin(l.lower), l.latin) << l.lower;
        EXPECT_EQ(translit::to_latin(l.upper), l.latin) << l.upper;
    }
}

TEST(SearchKeys, TransliterationFoldsLatinSpellings) {
    struct Case {
        std::string_view text;
        std::string_view latin;
    };
    const std::vector<Case> cases = {
        {"щука", "schuka"},   {"shchuka", "schuka"}, {"хлеб", "hleb"},       {"khleb", "hleb"},
        {"яндекс", "yandeks"}, {"yandex", "yandeks"}, {"Yandex", "yandeks"}, {"кс", "ks"},
        {"кх", "h"},          {"шч", "sch"},         {"wow", "vov"},         {"Д'Артаньян", "dartanyan"},
        {"l’or", "lor"},      {"ѐ", "ѐ"},            {"Ǆ", "ǆ"},            {"12-й км", "12-y km"},
    };
    for (const auto& c : cases) EXPECT_EQ(translit::to_latin(c.text), c.latin) << c.text;
}

TEST(SearchKeys, LayoutSwapBothWaysKeepsLength) {
    const std::string_view russian = "йцукенгшщзхъфывапролджэячсмитьбюё";
    const std::string_view latin = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";
    EXPECT_EQ(unicode::char_count(russian), 33u);
    EXPECT_EQ(swap_layout(russian), latin);
    EXPECT_EQ(swap_layout(latin), russian);
    for (std::string_view text : {"ghbdtn, vbh!", "Привет 123", "ЙЦУ QWE", "руддщ"}) {
        EXPECT_EQ(unicode::char_count(swap_layout(text)), unicode::char_count(text)) << text;
    }
    // Capitals, digits and other characters stay.
    EXPECT_EQ(swap_layout("ЙQ 1-2"), "ЙQ 1-2");
    EXPECT_EQ(swap_layout("ghbdtn"), "привет");
}

TEST(SearchKeys, FoldLowersEveryScriptAndYo) {
    EXPECT_EQ(fold("ЁЛКА Ёж"), "елка еж");
    EXPECT_EQ(fold("ÄÖÜ Straße"), "äöü straße");
    EXPECT_EQ(fold("ΣΟΦΙΑ Ёлка"), "σοφια елка");
    EXPECT_EQ(fold("  KEEP  "), "  keep  ");
}

}  // namespace
}  // namespace korvelin::search
