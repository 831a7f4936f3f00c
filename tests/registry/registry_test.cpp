/*
 * Builds registries from JSON trees and checks what they hold, then checks the text helpers that
 * work with alias patterns. Registry::from_value turns the tree into contracts, an ordered alias
 * list, party lists and cards; values of the wrong kind are dropped or read as empty, but one
 * broken expression fails the build. The order of aliases matters because the first one that
 * matches a description names it. The helpers replace matches, optionally within a size bound, and
 * squeeze white-space.
 */
#include "registry/registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvelin {
namespace {

using nlohmann::json;
using registry::Registry;

// Reports a failed build without stopping the test, since ASSERT cannot be used in a function that
// returns a value. The caller then goes on with an empty registry, so its own checks fail too.
// Trees meant to fail must call from_value directly.
Registry build(std::string_view tree_text) {
    auto built = Registry::from_value(json::parse(tree_text));
    EXPECT_TRUE(built.ok()) << built.error();
    return built.ok() ? std::move(built).value() : Registry{};
}

// Gives one label per alias in match order, so a party with two aliases appears twice.
std::vector<std::string> labels(const Registry& reg) {
    std::vector<std::string> out;
    for (const auto& alias : reg.aliases) out.push_back(alias.label);
    return out;
}

// The label of the first alias that matches, as the ledger resolves a party.
std::string first_label(const Registry& reg, std::string_view description) {
    for (const auto& alias : reg.aliases)
        if (regex::is_match(*alias.pattern, description)) return alias.label;
    // The empty label stands for no match, and the tables below expect it in that sense.
    return "";
}

// Neither a root that is not an object nor members of the wrong kind are an error: each reads as
// if nothing had been given.
TEST(RegistryModel, EmptyOrShapelessTreeBuildsEmptyRegistry) {
    for (const char* text : {"{}", "null", "[1, 2]", R"({"owner": 5, "accounts": {}, "parties": "x", "cards": []})"}) {
        SCOPED_TRACE(text);
        Registry reg = build(text);
        EXPECT_EQ(reg.owner, "");
        EXPECT_TRUE(reg.contracts.empty());
        EXPECT_TRUE(reg.aliases.empty());
        EXPECT_TRUE(reg.refund_labels.empty());
        EXPECT_TRUE(reg.party_categories.empty());
        EXPECT_TRUE(reg.untracked.empty());
        EXPECT_TRUE(reg.cards.empty());
    }
}

TEST(RegistryAliasOrder, LongerFirstThenContractOwnerPartyInTreeOrder) {
    Registry reg = build(R"({
        "accounts": [{"number": "40817810000000000001", "name": "Карта", "aliases": ["abcd"]}],
        "owner": {"label": "Я", "aliases": ["efgh"]},
        "parties": [
            {"label": "Первая", "aliases": ["ijkl", "longer alias"]},
            {"label": "Вторая", "aliases": ["mnop", "qrst"]}
        ]})");
    // The twenty-character number comes first, then "longer alias" with twelve. The five aliases
    // of four characters tie, and the tie is broken by source: account, owner, then parties as
    // listed. The owner wins over parties although the tree lists accounts before it and gives the
    // members no order of their own.
    EXPECT_EQ(labels(reg), (std::vector<std::string>{"Карта", "Первая", "Карта", "Я", "Первая", "Вторая", "Вторая"}));
    // One description naming several: the earliest in that order wins.
    EXPECT_EQ(first_label(reg, "mnop efgh abcd"), "Карта");
    EXPECT_EQ(first_label(reg, "mnop efgh"), "Я");
    EXPECT_EQ(first_label(reg, "qrst ijkl"), "Первая");
    // Length outranks source: the party's longer alias beats the account's "abcd", even though
    // "abcd" stands earlier in the text.
    EXPECT_EQ(first_label(reg, "abcd longer alias"), "Первая");
    // Another own account's number resolves to that account's name.
    EXPECT_EQ(first_label(reg, "Перевод на 40817810000000000001"), "Карта");
}

TEST(RegistryAliasOrder, LengthCountsCharactersWithPrefix) {
    // "ёжик" is 4 characters but 8 bytes; "abcde" is 5 of either; "re:abc" is 6 with its prefix.
    Registry reg = build(R"({"parties": [
        {"label": "ёж", "aliases": ["ёжик"]},
        {"label": "латиница", "aliases": ["abcde"]},
        {"label": "выражение", "aliases": ["re:abc"]}
    ]})");
    // The lengths are 6, 5 and 4. Counted in bytes, "ёжик" would come first with 8; without its
    // prefix, "re:abc" would come last with 3.
    EXPECT_EQ(labels(reg), (std::vector<std::string>{"выражение", "латиница", "ёж"}));
}

TEST(RegistryAliasOrder, BrokenExpressionFailsTheWholeBuild) {
    auto built = Registry::from_value(json::parse(R"({"parties": [
        {"label": "a", "aliases": ["fine", "re:["]}]})"));
    ASSERT_FALSE(built.ok());
    EXPECT_TRUE(built.error().starts_with("псевдоним справочника не разобран: ")) << built.error();
    // Something must follow the prefix, so the reader learns why the expression was refused.
    EXPECT_GT(built.error().size(), std::string("псевдоним справочника не разобран: ").size());
}

TEST(RegistryAliasPatterns, PlainPhoneAndExpressionForms) {
    Registry reg = build(R"({"parties": [
        {"label": "скобка", "aliases": ["["]},
        {"label": "ромашка", "aliases": ["ооо ромашка"]},
        {"label": "телефон", "aliases": ["phone:79123456789"]},
        {"label": "коротко", "aliases": ["phone:4567"]}
    ]})");
    struct Case {
        std::string text;
        std::string label;
    };
    // Plain aliases ignore case but not spacing: a second space or a dash in place of the space
    // breaks the match. Phone aliases skip separators but refuse extra digits, so 4567 is found in
    // "45-67" and not at the end of 1234567.
    const std::vector<Case> cases = {
        {"оплата [чек]", "скобка"},
        {"ООО РОМАШКА г. Москва", "ромашка"},
        {"ООО  РОМАШКА", ""},
        {"ООО-РОМАШКА", ""},
        {"Перевод +7 (912) 345-67-89", "телефон"},
        {"8 912 345 67 89", "телефон"},
        {"9123456789", "телефон"},
        {"счёт 5559123456789", ""},
        {"91234567890", ""},
        {"код 45-67", "коротко"},
        {"код 1234567", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(first_label(reg, c.text), c.label);
    }
}

TEST(RegistryAliasPatterns, EmptyTextsAreNotPatterns) {
    // An empty pattern would name every description; a contract without a number adds none.
    Registry reg = build(R"({"accounts": [{"name": "Без номера"}],
                             "parties": [{"label": "a", "aliases": ["", "x"]}]})");
    // Only "x" remains as a pattern. The account without a number is still kept as a contract,
    // under the empty key.
    EXPECT_EQ(labels(reg), (std::vector<std::string>{"a"}));
    EXPECT_EQ(reg.contracts.count(""), 1u);
}

TEST(RegistryModel, ContractsKeyedByNumberAsStored) {
    Registry reg = build(R"({"accounts": [
        {"bank": "t-bank", "number": "A1", "folder": "t-bank/card", "name": "Карта", "archived": true},
        {"bank": "t-bank", "number": "A2", "folder": "t-bank/card", "name": "Карта"},
        {"bank": "sber", "number": " A1", "folder": "sber/x", "name": "Пробел"},
        {"bank": "alfa", "number": "A2", "folder": "alfa/y", "name": "Позже", "archived": "yes"}
    ]})");
    // Four accounts give three keys: " A1" keeps its leading space and so differs from "A1", while
    // the two "A2" entries share one.
    ASSERT_EQ(reg.contracts.size(), 3u);
    const auto& a1 = reg.contracts.at("A1");
    EXPECT_EQ(a1.bank, "t-bank");
    EXPECT_EQ(a1.folder, "t-bank/card");
    EXPECT_TRUE(a1.archived);
    EXPECT_EQ(reg.contracts.at(" A1").name, "Пробел");
    EXPECT_EQ(reg.contracts.at("A2").folder, "alfa/y");  // a later number replaces the earlier
    EXPECT_FALSE(reg.contracts.at("A2").archived);        // not a boolean reads as false
}

TEST(RegistryModel, PartyListsAreSortedByBytes) {
    Registry reg = build(R"({"parties": [
        {"label": "Яндекс", "incoming": "refund"},
        {"label": "Озон", "incoming": "refund", "category": "Покупки"},
        {"label": "Работа", "incoming": "salary", "category": "Зарплата"},
        {"label": "Ozon", "incoming": "refund"},
        {"label": "Копилка", "untracked": true, "bank": "sber"},
        {"label": "Вклад", "untracked": true},
        {"label": "Вклад", "untracked": true, "bank": "alfa"},
        {"label": "Строка", "untracked": "true", "bank": "x"},
        {"label": "Число", "category": 3}
    ]})");
    // In UTF-8 a Latin letter has a smaller first byte than a Cyrillic one, so "Ozon" precedes
    // "Озон".
    EXPECT_EQ(reg.refund_labels, (std::vector<std::string>{"Ozon", "Озон", "Яндекс"}));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(reg.party_categories, (Pairs{{"Озон", "Покупки"}, {"Работа", "Зарплата"}}));
    // Pairs compare by label, then by bank, so "Вклад" without a bank comes before the one with
    // "alfa". The text "true" is not a boolean and does not mark a party as untracked.
    EXPECT_EQ(reg.untracked, (Pairs{{"Вклад", ""}, {"Вклад", "alfa"}, {"Копилка", "sber"}}));
}

TEST(RegistryModel, CardHoldersAreNormalised) {
    Registry reg = build(R"({"cards": {
        "1234": "карта Жена ",
        "2345": "  Личный\u00a0",
        "3456": "карта ",
        "4567": "   ",
        "5678": 42,
        "6789": "Карта Сын",
        "default": "Личный"
    }})");
    using Cards = std::map<std::string, std::string, std::less<>>;
    // White-space at the ends, the no-break space included, and a leading "карта " are removed;
    // the capitalised "Карта Сын" stays whole. Holders left empty, the number 42 and the "default"
    // key give no entry.
    EXPECT_EQ(reg.cards, (Cards{{"1234", "Жена"}, {"2345", "Личный"}, {"6789", "Карта Сын"}}));
}

TEST(RegistryModel, NonTextAliasesAreSkipped) {
    Registry reg = build(R"({"owner": {"label": "Я", "aliases": [1, null, "моё", ["x"]]}})");
    EXPECT_EQ(reg.owner, "Я");
    EXPECT_EQ(labels(reg), (std::vector<std::string>{"Я"}));
}

TEST(RegistryText, ReplaceAllInsertsTheReplacementLiterally) {
    auto pattern = regex::compile("(?i)(ab)");
    ASSERT_TRUE(pattern.ok());
    // Neither $1 nor \0 is expanded as a group reference, so a label holding such characters is
    // inserted as written. Adjacent matches are replaced separately: "abab" gives two copies.
    EXPECT_EQ(registry::replace_all(**pattern, "xAB ab abab", "$1\\0"), "x$1\\0 $1\\0 $1\\0$1\\0");
    EXPECT_EQ(registry::replace_all(**pattern, "нет совпадений", "y"), "нет совпадений");
}

// A pattern that matches the empty text replaces only where it takes some: a label is
// never inserted between two characters, however the pattern reached the directory.
TEST(RegistryText, ReplaceAllTakesOnlyMatchesOfSomeText) {
    struct Case {
        std::string pattern;
        std::string text;
        std::string replaced;
    };
    // An empty match must not hide text that can be taken at the same place. In the row with \K,
    // the first alternative matches nothing after "а", yet "б" is still replaced through the
    // second. In "Zaab2a" the matches are "aab2" and "a", hence two replacements and none at the
    // end.
    const std::vector<Case> cases = {
        {R"(\b)", "Магазин у дома", "Магазин у дома"},
        {"(?=а)", "мама", "мама"},
        {"", "аб", "аб"},
        {"x*", "аxxб", "а<>б"},
        {"(?i)(a|a)*(b1|)(b2|)", "Zaab2a", "Z<><>"},
        {R"((?<=а)\K|б)", "аб", "а<>"},
        {"(?i)магазин", "МАГАЗИН и магазин", "<> и <>"},
    };
    for (const Case& c : cases) {
        auto pattern = regex::compile(c.pattern);
        ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error();
        EXPECT_EQ(registry::replace_all(**pattern, c.text, "<>"), c.replaced) << c.pattern << " in " << c.text;
    }
}

// The text a replacement builds is bounded as it is built: past the bound, none.
TEST(RegistryText, ReplaceWithinStopsAtItsBound) {
    auto letter = regex::compile(".");
    ASSERT_TRUE(letter.ok());
    // The bound counts bytes of the result and is inclusive: three letters become three bytes
    // each, 9 in all, so 9 fits and 8 does not.
    EXPECT_EQ(registry::replace_within(**letter, "абв", "xyz", 9), "xyzxyzxyz");
    EXPECT_EQ(registry::replace_within(**letter, "абв", "xyz", 8), std::nullopt);
    // An empty result within a bound of 0 is still a result, distinct from nullopt.
    EXPECT_EQ(registry::replace_within(**letter, "абв", "", 0), "");
    // A replacement that shortens the text fits where the text itself does not grow past it.
    auto word = regex::compile("(?i)магазин");
    ASSERT_TRUE(word.ok());
    // The source takes 26 bytes and the result 14, so a bound of 22 holds only if it is checked
    // against the result.
    EXPECT_EQ(registry::replace_within(**word, "магазин у дома", "М", 22), "М у дома");
    // Text copied without a match counts too: "у дома" is 11 bytes, over the bound of 5.
    EXPECT_EQ(registry::replace_within(**word, "у дома", "М", 5), std::nullopt);
}

TEST(RegistryText, SqueezeSpacesJoinsWithOneSpace) {
    // A mixed run of space, no-break space and line break becomes one space, and runs at either
    // end vanish.
    EXPECT_EQ(registry::squeeze_spaces(" Перевод \u00a0\nИванову\t"), "Перевод Иванову");
    EXPECT_EQ(registry::squeeze_spaces(" \u00a0\r\n "), "");
}

}  // namespace
}  // namespace korvelin
