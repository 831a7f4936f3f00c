#include "exports/journal_text.hpp"

#include <fmt/format.h>

namespace korvelin::exports::journal {
namespace {

constexpr std::string_view kFullColon = "\xEF\xBC\x9A";       // ：
constexpr std::string_view kFullParen = "\xEF\xBC\x88";       // （
constexpr std::string_view kFullBracket = "\xEF\xBC\xBB";     // ［
constexpr std::string_view kFullSemicolon = "\xEF\xBC\x9B";  // ；

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Control characters other than blanks would end a line or confuse a reader: a space.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The text on one line with single spaces, trimmed; each other character through `put`.
template <class Put>
std::string one_line(std::string_view text, Put&& put) {
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (const char c : text) {
        if (is_blank(c) || is_control(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        put(out, c);
    }
    return out;
}

}  // namespace

std::string name_part(std::string_view text, std::string_view fallback) {
    std::string out = one_line(text, [](std::string& s, char c) {
        if (c == ':') {
            s += kFullColon;
        } else if (s.empty() && c == '(') {
            s += kFullParen;
        } else if (s.empty() && c == '[') {
            s += kFullBracket;
        } else {
            s += c;
        }
    });
    return out.empty() ? std::string(fallback) : out;
}

std::string description(std::string_view text) {
    return one_line(text, [](std::string& s, char c) {
        if (c == ';') {
            s += kFullSemicolon;
        } else {
            s += c;
        }
    });
}

std::string commodity(std::string_view code) {
    bool letters = !code.empty();
    for (const char c : code) letters = letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    if (letters) return std::string(code);
    std::string quoted(1, '"');
    for (const char c : code)
        if (c != '"' && !is_control(c)) quoted += c;
    if (quoted.size() == 1) quoted += '?';
    quoted += '"';
    return quoted;
}

const std::string& Names::name(const std::string& key, const std::string& wanted) {
    if (const auto found = by_key_.find(key); found != by_key_.end()) return found->second;
    std::string name = wanted;
    for (int n = 2; taken_.contains(name); ++n) name = ::fmt::format("{} ({})", wanted, n);
    taken_.emplace(name, key);
    return by_key_.emplace(key, std::move(name)).first->second;
}

}  // namespace korvelin::exports::journal
