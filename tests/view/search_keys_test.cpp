/*
 * Checks how a typed search query is turned into keys and how those keys are held against an
 * operation's text and amount. A query is trimmed and folded, then spelled in Latin letters both
 * as typed and as if typed in the other keyboard layout, and it is also read as an amount where
 * its form allows. Text and amount are matched separately, so one query may hit by either. The
 * tables go through the whole path from query to match, and the later tests pin the steps beneath
 * it: transliteration, layout swap and folding. Nothing is shared between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "base/unicode.hpp"
#include "view/search_keys.hpp"
#include "view/translit.hpp"

namespace korvelin::search {
namespace {

// The text must be a valid number: the parsed result is used without a check, so this is for
// literals in the tables only.
Decimal money(std::string_view text) { return *Decimal::parse(text); }

// False means either that the query gave no keys or that the keys missed; tests that care about
// the difference call keys() directly.
bool finds_text(std::string_view query, std::string_view text) {
    auto k = keys(query);
    return k && text_matches(*k, text);
}

// As for text, a query without keys counts as a miss. The amount is parsed first, so "1500.5" and
// "1500.50" are compared as numbers and not as strings.
bool finds_amount(std::string_view query, std::string_view amount) {
    auto k = keys(query);
    return k && amount_matches(*k, money(amount));
}

TEST(SearchKeys, BlankQueryGivesNoKeys) {
    // Besides ASCII blanks the list holds no-break, narrow no-break, ideographic and em spaces, so
    // trimming by ASCII rules alone would let some of these through as real queries.
    for (std::string_view query : {"", " ", "  \t\n", "\u00A0", "\u202F \u3000", "\u2003"}) {
        EXPECT_FALSE(keys(query)) << '"' << query << '"';
    }
}

// The no-break space at the end is trimmed like a plain one, the blank between the words stays,
// and "ё" becomes "е".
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

// Both sides are brought to one Latin spelling and the key is then looked for anywhere in the
// text. For example "xerox" and "Ксерокс" both become "kseroks", and "ghbdtn" is read in the other
// layout as "привет", then "privet". No word boundary is required, which is why "1500" is found
// inside "81500".
TEST(SearchKeys, TextTable) {
    const std::vector<TextCase> cases = {
        // Case and "ё".
        {.query = "Ёлка", .text = "елка", .found = true},
        {.query = "Ёлка", .text = "ЕЛКА", .found = true},
        {.query = "елка", .text = "Ёлка", .found = true},
        {.query = "ЁЛКА", .text = "новогодняя ёлка", .found = true},
        {.query = "пятёрочка", .text = "ПЯТЕРОЧКА 1234 МОСКВА", .found = true},
        // Latin spellings of Russian words, both ways.
        {.query = "yandex", .text = "Яндекс Такси", .found = true},
        {.query = "яндекс", .text = "YANDEX.GO", .found = true},
        {.query = "shchi", .text = "щи да каша", .found = true},
        {.query = "щука", .text = "SCHUKA FISH", .found = true},
        {.query = "щука", .text = "shchuka", .found = true},
        {.query = "shchuka", .text = "Щука", .found = true},
        {.query = "schuka", .text = "щука", .found = true},
        {.query = "хлеб", .text = "KHLEB I SOL", .found = true},
        {.query = "hleb", .text = "Хлебный дом", .found = true},
        {.query = "khleb", .text = "хлеб", .found = true},
        {.query = "xerox", .text = "Ксерокс-центр", .found = true},
        {.query = "ксерокс", .text = "XEROX", .found = true},
        {.query = "wolt", .text = "Вольт доставка", .found = true},
        {.query = "вольт", .text = "WOLT", .found = true},
        {.query = "schastye", .text = "Счастье", .found = false},  // ь between т and е is dropped, not spelled
        {.query = "schaste", .text = "Счастье", .found = true},
        // Apostrophes are dropped on both sides.
        {.query = "d'or", .text = "CAFE DOR", .found = true},
        {.query = "dor", .text = "CAFE D’OR", .found = true},
        {.query = "dor", .text = "CAFE D'OR", .found = true},
        // The wrong keyboard layout.
        {.query = "ghbdtn", .text = "Привет", .found = true},
        {.query = "руддщ", .text = "HELLO", .found = true},
        {.query = "vfuybn", .text = "Магнит", .found = true},
        {.query = "ьфптше", .text = "magnit", .found = true},
        // Plain misses.
        {.query = "молоко", .text = "кефир", .found = false},
        {.query = "yandex", .text = "Сбер", .found = false},
        // A query of only hard or soft signs has an empty Latin key: it finds everything.
        {.query = "ъ", .text = "anything", .found = true},
        {.query = "ьъ", .text = "", .found = true},
        // Text found as text, even when the query is also an amount.
        {.query = "1 500", .text = "перевод 1 500 руб", .found = true},
        {.query = "1500", .text = "счёт 81500", .found = true},
    };
    for (const auto& c : cases) {
        // The query and the text are printed because a failure inside the loop would otherwise not
        // tell which row it belongs to.
        EXPECT_EQ(finds_text(c.query, c.text), c.found) << c.query << " in " << c.text;
    }
}

struct AmountCase {
    std::string_view query;
    std::string_view amount;
    bool found;
};

// A whole query is compared with the amount after its sign and kopecks are cut off, not rounded:
// -1500.40 and 1500.99 both count as 1500, and -0.50 as 0. Once the query has kopecks the
// magnitude must be equal, so "1500,5" takes 1500.50 but neither 1500.00 nor 1500.55.
TEST(SearchKeys, AmountTable) {
    const std::vector<AmountCase> cases = {
        // A whole query ignores the kopecks and the sign.
        {.query = "1500", .amount = "1500.00", .found = true},
        {.query = "1500", .amount = "-1500.40", .found = true},
        {.query = "1500", .amount = "1500.99", .found = true},
        {.query = "1500", .amount = "15000.00", .found = false},
        {.query = "1500", .amount = "150.00", .found = false},
        {.query = "1500", .amount = "1501.00", .found = false},
        {.query = "1 500", .amount = "1500.00", .found = true},
        {.query = "1 500", .amount = "-1500.40", .found = true},
        {.query = "1 500", .amount = "1500.99", .found = true},
        {.query = "1 500", .amount = "15000.00", .found = false},
        {.query = "1 500", .amount = "150.00", .found = false},
        {.query = "1\u00A0500", .amount = "1500.99", .found = true},
        {.query = "1\u00A0500", .amount = "15000.00", .found = false},
        {.query = "1\u202F500", .amount = "-1500.40", .found = true},
        {.query = "-1500", .amount = "1500.10", .found = true},
        {.query = "+1500", .amount = "-1500.00", .found = true},
        {.query = "−1500", .amount = "1500.00", .found = true},
        {.query = "–1500", .amount = "1500.00", .found = true},
        {.query = "--1500", .amount = "1500.00", .found = true},
        {.query = "1500 ₽", .amount = "-1500.00", .found = true},
        {.query = "1500₽", .amount = "1500.00", .found = true},
        {.query = "0", .amount = "-0.50", .found = true},
        // With kopecks: exactly that value, either sign.
        {.query = "1500,5", .amount = "1500.50", .found = true},
        {.query = "1500,5", .amount = "-1500.50", .found = true},
        {.query = "1500.50", .amount = "1500.5", .found = true},
        {.query = "1500.50", .amount = "-1500.50", .found = true},
        {.query = "1500,5", .amount = "1500.00", .found = false},
        {.query = "1500,5", .amount = "1500.55", .found = false},
        {.query = "1500.05", .amount = "1500.50", .found = false},
        // Not a number: only the text tests apply.
        {.query = "12.", .amount = "12.00", .found = false},
        {.query = ".5", .amount = "0.50", .found = false},
        {.query = "1500.555", .amount = "1500.55", .found = false},
        {.query = "1.500,00", .amount = "1500.00", .found = false},
        {.query = "12a", .amount = "12.00", .found = false},
        {.query = "1 500 руб", .amount = "1500.00", .found = false},
        {.query = "1-500", .amount = "1500.00", .found = false},
        {.query = "99999999999999999999999999999999", .amount = "1.00", .found = false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(finds_amount(c.query, c.amount), c.found) << c.query << " against " << c.amount;
    }
}

// The kind decides which comparison applies later, so it is checked apart from the matching.
// Blanks and the rouble sign do not stop a query from being an amount.
TEST(SearchKeys, AmountKeyKinds) {
    auto whole = keys("1 500 ₽");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->amount_kind, AmountKind::whole);
    EXPECT_EQ(whole->amount, money("1500"));
    for (std::string_view query : {"1500,5", "1500.50", "-1500,50"}) {
        auto k = keys(query);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->amount_kind, AmountKind::kopecks) << query;
        // The key holds the magnitude only: "-1500,50" gives the same positive 1500.5 as the
        // others, which lets it match either sign.
        EXPECT_EQ(k->amount, money("1500.5")) << query;
    }
    // A query that is no amount still has keys and can be searched as text. This holds even for a
    // lone "-" or "₽", since neither is blank.
    for (std::string_view query : {"12.", ".5", "1500.555", "1.500,00", "12a", "-", "₽"}) {
        auto k = keys(query);
        ASSERT_TRUE(k) << query;
        EXPECT_EQ(k->amount_kind, AmountKind::none) << query;
    }
}

// The spelling as typed comes first and the swapped one second, and a repeated key is dropped so
// that the same search is not made twice.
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
    // The hard sign has no Latin letter, so its key is empty, and an empty key is contained in any
    // text. Only the first key is compared, because the swapped layout turns the sign into "]".
    EXPECT_EQ(hard->latin.front(), "");
}

struct Letter {
    std::string_view lower;
    std::string_view upper;
    std::string_view latin;
};

// Capitals and small letters must give the same lower-case Latin. The mapping cannot be reversed:
// "е", "ё" and "э" all become "e", and "й" and "ы" both become "y".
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
    // Guards the table itself: a letter lost in editing would otherwise go unnoticed.
    ASSERT_EQ(letters.size(), 33u);
    for (const auto& l : letters) {
        EXPECT_EQ(translit::to_latin(l.lower), l.latin) << l.lower;
        EXPECT_EQ(translit::to_latin(l.upper), l.latin) << l.upper;
    }
}

// Latin input is folded by the same function, so different spellings of one sound meet: "shch"
// becomes "sch", "kh" becomes "h", "x" becomes "ks" and "w" becomes "v". Folding also applies to
// what transliteration has produced: "кх" gives "kh" and ends as "h". Letters outside the Russian
// alphabet are only lowered.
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
    // The two strings are parallel: the character at each position of one is on the same key as
    // that of the other. An added pair must go into both at the same place.
    const std::string_view russian = "йцукенгшщзхъфывапролджэячсмитьбюё";
    const std::string_view latin = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";
    // Counts characters and not bytes, since a Cyrillic letter takes two bytes in UTF-8 and the
    // Latin string would look shorter.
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

// Lowering goes beyond Cyrillic, but "ß" is kept and not spelled as "ss". Blanks at the ends stay
// as well: trimming belongs to keys(), not to fold().
TEST(SearchKeys, FoldLowersEveryScriptAndYo) {
    EXPECT_EQ(fold("ЁЛКА Ёж"), "елка еж");
    EXPECT_EQ(fold("ÄÖÜ Straße"), "äöü straße");
    EXPECT_EQ(fold("ΣΟΦΙΑ Ёлка"), "σοφια елка");
    EXPECT_EQ(fold("  KEEP  "), "  keep  ");
}

}  // namespace
}  // namespace korvelin::search
