#pragma once
// A cheap test that lets the description resolution skip the engine for most aliases.
// A plain-text alias matches only a text that holds its runs of Latin-ASCII and basic
// Cyrillic characters (U+0000–U+007F, U+0400–U+045F), ignoring case, and an expression
// only one that holds the plain runs of its leading plain sequence. Inside those ranges
// ignoring case only pairs the capital and small forms, so folding both sides to small
// letters makes the test a byte search; a text holding a character from elsewhere that
// ignoring case may take for one of them (ſ, the Kelvin sign, the old Cyrillic letter
// forms) is not folded and goes to the engine.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::registry {

// What every text an alias matches holds, folded; no pieces when it promises nothing
// (a phone, an expression that begins with no plain character, a text of none).
struct Needle {
    std::vector<std::string> pieces;
    std::vector<std::uint16_t> pair_slots;  // of every two adjacent bytes of the pieces
};

// A valid UTF-8 text folded once for the needles of every alias, with the slots of the
// pairs of adjacent bytes it holds, so most needles are refused without a search.
struct FoldedText {
    static constexpr std::size_t kSlots = 4096;
    std::string text;
    std::array<std::uint64_t, kSlots / 64> pairs{};
};

Needle alias_needle(std::string_view alias);
// None when the text holds a character that could match a foldable one from outside.
std::optional<FoldedText> fold_for_needles(std::string_view text);
// False only when `text` cannot hold every piece of `needle`.
bool may_hold(const FoldedText& text, const Needle& needle);

}  // namespace korvelin::registry
