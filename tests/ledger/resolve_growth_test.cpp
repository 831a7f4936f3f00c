// An alias applies only where it takes some text, and never grows a description's text
// past four times its bytes, or a kibibyte more where that is more: an alias that would
// is not applied there, and the text stays as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "ledger/resolve.hpp"
#include "registry/registry.hpp"

namespace korvelin {
namespace {

registry::Registry directory(const nlohmann::json& parties) {
    auto built = registry::Registry::from_value(nlohmann::json{{"parties", parties}});
    EXPECT_TRUE(built.ok()) << built.error();
    return built ? std::move(*built) : registry::Registry{};
}

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

TEST(ResolveAliases, AnAliasMatchingTheEmptyTextAppliesOnlyWhereItTakesSome) {
    const registry::Registry reg = directory(nlohmann::json::parse(R"json([
        {"label": "Граница", "aliases": ["re:\\b"]},
        {"label": "Впереди", "aliases": ["re:(?=М)"]},
        {"label": "Пусто", "aliases": ["re:(a|a)*(b1|)(b2|)(b3|)"]},
        {"label": "Ромашка", "aliases": ["Магазин Ромашка"]}
    ])json"));
    struct Case {
        std::string description;
        std::string text;
        std::string party;
    };
    const std::vector<Case> cases = {
        {"Оплата Магазин Ромашка у дома", "Оплата Ромашка у дома", "Ромашка"},
        {"Перевод Марии", "Перевод Марии", ""},
        {"Оплата Zab2 Москва", "Оплата ZПусто Москва", "Пусто"},
    };
    for (const Case& c : cases) {
        const ledger::book::Resolution resolved = ledger::book::resolve_text(reg, c.description);
        EXPECT_EQ(resolved.text, c.text) << c.description;
        EXPECT_EQ(ledger::book::pick_party(reg, resolved, ""), c.party) << c.description;
    }
}

TEST(ResolveAliases, AReplacementThatWouldPassTheBoundIsNotApplied) {
    EXPECT_EQ(ledger::book::resolved_bound(600), 2400u);
    EXPECT_EQ(ledger::book::resolved_bound(200), 1224u);
    struct Case {
        std::size_t letters;  // «я», two bytes each
        std::size_t label_bytes;
        bool applied;
    };
    const std::vector<Case> cases = {
        {300, 8, true},    // 600 bytes become 2,400: four times, exactly
        {300, 9, false},   // 2,700
        {100, 12, true},   // 200 bytes become 1,200, within 200 + 1,024
        {100, 13, false},  // 1,300
        {2, 400, true},    // a short text may take a long label
    };
    for (const Case& c : cases) {
        const std::string label(c.label_bytes, 'x');
        const registry::Registry reg = directory(nlohmann::json::array({{{"label", label}, {"aliases", {"re:я"}}}}));
        const std::string description = repeated("я", c.letters);
        const ledger::book::Resolution resolved = ledger::book::resolve_text(reg, description);
        SCOPED_TRACE(std::to_string(c.letters) + " letters, a label of " + std::to_string(c.label_bytes));
        EXPECT_EQ(resolved.matched.empty(), !c.applied);
        EXPECT_EQ(resolved.text, c.applied ? repeated(label, c.letters) : description);
        EXPECT_EQ(ledger::book::pick_party(reg, resolved, ""), c.applied ? label : "");
    }
}

// An alias refused for its growth leaves the text to the aliases after it.
TEST(ResolveAliases, TheAliasesAfterARefusedOneStillApply) {
    const registry::Registry reg = directory(nlohmann::json::parse(R"json([
        {"label": "ОченьДлиннаяМеткаОченьДлиннаяМеткаОченьДлиннаяМетка", "aliases": ["re:[а-я]"]},
        {"label": "Кафе", "aliases": ["кафе"]}
    ])json"));
    const std::string description = "кафе " + repeated("б", 400);
    const ledger::book::Resolution resolved = ledger::book::resolve_text(reg, description);
    EXPECT_EQ(resolved.text, "Кафе " + repeated("б", 400));
    EXPECT_EQ(ledger::book::pick_party(reg, resolved, ""), "Кафе");
}

}  // namespace
}  // namespace korvelin
