/*
 * Scans a view of text lines for one that holds, equals or starts with a given text, stopping at
 * the first hit; with no lines the answer is false.
 */
#include "parsers/recognize.hpp"

#include <algorithm>

namespace korvelin::parsers {

// Clamped because first(n) past the end of a span is undefined.
Lines head(Lines lines, std::size_t n) { return lines.first(std::min(n, lines.size())); }

bool any_contains(Lines lines, std::string_view text) {
    return std::ranges::any_of(lines, [&](const pdf::TextLine& l) { return l.text.find(text) != std::string::npos; });
}

bool any_is(Lines lines, std::string_view text) {
    return std::ranges::any_of(lines, [&](const pdf::TextLine& l) { return l.text == text; });
}

bool any_starts_with(Lines lines, std::string_view text) {
    return std::ranges::any_of(lines, [&](const pdf::TextLine& l) { return l.text.starts_with(text); });
}


}  // namespace korvelin::parsers
