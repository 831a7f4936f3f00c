#pragma once
// ToUnicode character maps: our own reader of the code space lengths and of the
// bfchar and bfrange sections.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/native/code_map.hpp"

namespace korvelin::pdf::native::cmap {

// The text of one range of codes. An incrementing range maps code `first + n` to
// `text` with its last character raised by n.
struct MappedText {
    std::string text;
    std::uint32_t first = 0;
    bool incrementing = false;
};

// The text a code takes from the range entry that covers it.
std::string text_of(const MappedText& entry, std::uint32_t code);

struct CharMap {
    std::vector<std::size_t> code_lengths;  // ascending, no duplicates; may be empty
    CodeMap<MappedText> map;
};

CharMap parse_cmap(std::string_view data);

// The hexadecimal-digit characters of a hex string, in order.
std::string hex_digits(std::string_view text);
// Hex digits as a 32-bit code; none, or a value beyond 32 bits, give 0.
std::uint32_t parse_hex_code(std::string_view digits);
// Hex digits in groups of four read as UTF-16; an unpaired surrogate gives U+FFFD.
std::string hex_text(std::string_view digits);

}  // namespace korvelin::pdf::native::cmap
