#include "exports/journal_text.hpp"

#include <fmt/format.h>

#include "base/unicode.hpp"

namespace korvelin::exports::journal {
namespace {

constexpr std::string_view kFullColon = "\xEF\xBC\x9A";       // ：
constexpr std::string_view kFullParen = "\xEF\xBC\x88";       // （
constexpr std::string_view kFullBracket = "\xEF\xBC\xBB";     // ［
constexpr std::string_view kFullSemicolon = "\xEF\xBC\x9B";  // ；
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";    // U+FFFD, for a byte that is not UTF-8

// A character of a text in the journal: a blank (every Unicode White_Space character,
// and the other control characters, which would end a line or confuse a reader), one
// that shows nothing and is dropped (zero-width and bidirectional formatting), or itself.
enum class Kind { blank, dropped, kept };

Kind kind_of(char32_t c) {
    if (unicode::is_white_space(c) || unicode::is_control(c)) return Kind::blank;
    if (unicode::is_invisible_format(c)) return Kind::dropped;
    return Kind::kept;
}

// The text on one line with single ASCII spaces, trimmed, the invisible formatting
// dropped, an invalid byte as U+FFFD (neither tool reads a file that is not UTF-8); each
// other character, as its UTF-8 bytes, through `put`.
template <class Put>
std::string one_line(std::string_view text, Put&& put) {
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (std::size_t at = 0; at < text.size();) {
        const unicode::CodePoint c = unicode::code_point_at(text, at);
        const std::string_view own = text.substr(at, c.length);
        at += c.length;
        switch (kind_of(c.value)) {
            case Kind::blank: space = !out.empty(); continue;
            case Kind::dropped: continue;
            case Kind::kept: break;
        }
        if (space) out += ' ';
        space = false;
        put(out, c.value == 0xFFFD ? kReplacement : own);
    }
    return out;
}

}  // namespace

std::string name_part(std::string_view text, std::string_view fallback) {
    std::string out = one_line(text, [](std::string& s, std::string_view c) {
        if (c == ":") {
            s += kFullColon;
        } else if (s.empty() && c == "(") {
            s += kFullParen;
        } else if (s.empty() && c == "[") {
            s += kFullBracket;
        } else {
            s += c;
        }
    });
    return out.empty() ? std::string(fallback) : out;
}

std::string description(std::string_view text) {
    return one_line(text, [](std::string& s, std::string_view c) {
        if (c == ";") {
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
    quoted += one_line(code, [](std::string& s, std::string_view c) {
        if (c != "\"") s += c;
    });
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
