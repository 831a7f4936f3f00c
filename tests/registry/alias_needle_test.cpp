#include "registry/alias_needle.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "registry/alias.hpp"

namespace korvelin {
namespace {

std::string utf8(char32_t c) {
    std::string out;
    unicode::append_utf8(out, c);
    return out;
}

// The skip is sound only if the engine, ignoring case, takes a character of the folded
// ranges for nothing but its own folded form, or for a character that stops the folding.
// Asked of the engine itself over every code point, so a newer engine with wider case
// tables fails here instead of losing a party.
TEST(AliasNeedle, EngineEquatesFoldableCharactersOnlyAsTheFoldingSays) {
    std::string every;
    std::vector<std::uint32_t> at_byte;  // code point starting at each byte
    for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string bytes = utf8(c);
        at_byte.resize(every.size() + bytes.size(), c);
        every += bytes;
    }
    std::vector<std::uint32_t> foldable;
    for (std::uint32_t c = 0; c < 0x80; ++c) foldable.push_back(c);
    for (std::uint32_t c = 0x400; c <= 0x45F; ++c) foldable.push_back(c);
    int checked = 0;
    for (const std::uint32_t p : foldable) {
        const std::string alias = utf8(p);
        // The alias forms with a prefix are not plain texts; their letters are checked alone.
        auto pattern = registry::compile_alias(alias);
        ASSERT_TRUE(pattern.ok()) << pattern.error();
        const auto own = registry::fold_for_needles(alias);
        ASSERT_TRUE(own.has_value());
        const std::string own_text = own->text;
        for (const RegexMatch& m : regex::find_all(**pattern, every)) {
            const std::uint32_t t = at_byte[m.start()];
            const std::string text = every.substr(m.start(), m.end() - m.start());
            ASSERT_EQ(text, utf8(t));
            const auto folded = registry::fold_for_needles(text);
            if (folded) {
                EXPECT_EQ(folded->text, own_text) << std::hex << "U+" << p << " matches U+" << t;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, static_cast<int>(foldable.size()));
}

TEST(AliasNeedle, PiecesOfPlainTextsAndLeadingPlainSequences) {
    struct Case {
        std::string alias;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"SHOP017", {"shop017"}},
        {"Возврат покупки OZON", {"возврат покупки ozon"}},
        {"ЁЛКА Ђ", {"ёлка ђ"}},
        {"a+b", {"a+b"}},
        {"Café Ромашка", {"caf", " ромашка"}},
        {"ſhop", {"hop"}},
        {"日本", {}},
        {"phone:79161234567", {}},
        {"Re:X", {"re:x"}},
        // An expression: the plain characters of its leading sequence, less one a
        // repeat takes; white-space and class escapes separate them.
        {"re:МАГАЗИН\\s+1\\b", {"магазин", "1"}},
        {"re:^ООО Ромашка$", {"ооо ромашка"}},
        {"re:ООО Ромашки?", {"ооо ромашк"}},
        {"re:ООО Ромашкаx{2}", {"ооо ромашка"}},
        {"re:abc*d", {"ab", "d"}},
        {"re:abc+?d\\d{2}e", {"ab", "d"}},
        {"re:a\\.b\\ c\\-d", {"a.b c-d"}},
        {"re:ab\\x41", {"ab"}},
        {"re:Ромашка|Лютик", {}},
        {"re:Р(омашка)", {"р"}},
        {"re:ООО (Ромашка)?", {"ооо "}},
        {"re:[a-z]+ abc", {}},
        {"re:(?-i)ABC", {}},
        {"re:a.c", {"a"}},
        {"re:", {}},
    };
    for (const Case& c : cases) {
        const registry::Needle needle = registry::alias_needle(c.alias);
        EXPECT_EQ(needle.pieces, c.pieces) << c.alias;
        std::size_t pairs = 0;
        for (const std::string& piece : c.pieces) pairs += piece.size() - 1;
        EXPECT_EQ(needle.pair_slots.size(), pairs) << c.alias;
    }
}

TEST(AliasNeedle, FoldsCapitalsAndRefusesTextsWithLookalikes) {
    const auto folded = registry::fold_for_needles("Оплата в SHOP024 ЁЖ Ѐ …1234");
    ASSERT_TRUE(folded.has_value());
    EXPECT_EQ(folded->text, "оплата в shop024 ёж ѐ …1234");
    for (const char* text : {"ſhop", "\u212Aafe", "\u1C80озврат", "\u1C88"})
        EXPECT_FALSE(registry::fold_for_needles(text).has_value()) << text;
}

TEST(AliasNeedle, HeldOnlyWhenEveryPieceIsFoundWhole) {
    struct Case {
        std::string alias;
        std::string text;
        bool may_hold;
    };
    const std::vector<Case> cases = {
        {"SHOP017", "Оплата в shop017 MOSCOW", true},
        {"SHOP017", "Оплата в SHOP01", false},
        {"SHOP017", "Оплата в SHOP 017", false},
        {"re:МАГАЗИН\\s+1\\b", "МАГАЗИН 12", true},
        {"re:МАГАЗИН\\s+1\\b", "магазин 23", false},
        {"re:МАГАЗИН\\s+1\\b", "Маг 1", false},
        {"Café Ромашка", "CAFÉ РОМАШКА", true},
        {"Café Ромашка", "кафе ромашка", false},
        {"phone:79161234567", "ничего", true},
        {"日本", "ничего", true},
    };
    for (const Case& c : cases) {
        const auto folded = registry::fold_for_needles(c.text);
        ASSERT_TRUE(folded.has_value()) << c.text;
        EXPECT_EQ(registry::may_hold(*folded, registry::alias_needle(c.alias)), c.may_hold) << c.alias << " / " << c.text;
    }
}

}  // namespace
}  // namespace korvelin
