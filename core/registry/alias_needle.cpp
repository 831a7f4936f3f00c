#include "registry/alias_needle.hpp"

#include <algorithm>
#include <cstdint>

namespace korvelin::registry {
namespace {

constexpr std::string_view kPhonePrefix = "phone:";
constexpr std::string_view kRegexPrefix = "re:";

// The code point starting at `at` of valid UTF-8 and its length in bytes.
struct CodePoint {
    std::uint32_t value = 0;
    std::size_t length = 1;
};

CodePoint code_point_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
    const std::uint32_t lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (at + length > text.size()) return {lead, 1};
    std::uint32_t value = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(at + i) & 0x3F);
    return {value, length};
}

bool foldable(std::uint32_t c) { return c < 0x80 || (c >= 0x400 && c <= 0x45F); }

// Outside the foldable ranges, the characters ignoring case equates with one inside:
// ſ (s), the Kelvin sign (k) and the old Cyrillic letter forms (в, д, о, с, т, ъ).
bool equates_with_foldable(std::uint32_t c) { return c == 0x17F || c == 0x212A || (c >= 0x1C80 && c <= 0x1C88); }

void append_folded(std::string& out, std::uint32_t c, std::string_view bytes) {
    if (c >= 'A' && c <= 'Z') {
        out += static_cast<char>(c - 'A' + 'a');
        return;
    }
    std::uint32_t small = 0;
    if (c >= 0x400 && c <= 0x40F) small = c + 0x50;
    if (c >= 0x410 && c <= 0x42F) small = c + 0x20;
    if (small == 0) {
        out.append(bytes);
        return;
    }
    out += static_cast<char>(0xC0 | (small >> 6));
    out += static_cast<char>(0x80 | (small & 0x3F));
}

// The plain characters an expression begins with, which every match of it holds in a
// row: up to the first character that means something in an expression (or may, in
// some position), less the last one when a repeat follows it. None when a "|" anywhere
// could offer a way around them.
std::string_view literal_start(std::string_view expression) {
    constexpr std::string_view kSpecial = "\\^$.[]|()?*+{}";
    if (expression.find('|') != std::string_view::npos) return {};
    if (expression.starts_with('^')) expression.remove_prefix(1);
    const std::size_t end = std::min(expression.find_first_of(kSpecial), expression.size());
    std::string_view start = expression.substr(0, end);
    if (end < expression.size() && std::string_view("?*+{").find(expression[end]) != std::string_view::npos) {
        std::size_t last = start.size();
        while (last > 0) {
            --last;
            if ((static_cast<unsigned char>(start[last]) & 0xC0) != 0x80) break;
        }
        start = start.substr(0, last);
    }
    return start;
}

}  // namespace

std::string alias_needle(std::string_view alias) {
    if (alias.starts_with(kPhonePrefix)) return {};
    if (alias.starts_with(kRegexPrefix)) alias = literal_start(alias.substr(kRegexPrefix.size()));
    std::string_view longest;
    std::size_t run_start = 0;
    for (std::size_t at = 0; at <= alias.size();) {
        const CodePoint c = at < alias.size() ? code_point_at(alias, at) : CodePoint{0x110000, 1};
        if (!foldable(c.value)) {
            if (at - run_start > longest.size()) longest = alias.substr(run_start, at - run_start);
            run_start = at + c.length;
        }
        at += c.length;
    }
    std::string needle;
    needle.reserve(longest.size());
    for (std::size_t at = 0; at < longest.size();) {
        const CodePoint c = code_point_at(longest, at);
        append_folded(needle, c.value, longest.substr(at, c.length));
        at += c.length;
    }
    return needle;
}

std::optional<std::string> fold_for_needles(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint c = code_point_at(text, at);
        if (equates_with_foldable(c.value)) return std::nullopt;
        append_folded(out, c.value, text.substr(at, c.length));
        at += c.length;
    }
    return out;
}

}  // namespace korvelin::registry
