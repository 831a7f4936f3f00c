#include "registry/alias_needle.hpp"

#include "base/unicode.hpp"

namespace korvelin::registry {
namespace {

using unicode::code_point_at;

constexpr std::string_view kPhonePrefix = "phone:";
constexpr std::string_view kRegexPrefix = "re:";

bool foldable(char32_t c) { return c < 0x80 || (c >= 0x400 && c <= 0x45F); }

// Outside the foldable ranges, the characters ignoring case equates with one inside:
// ſ (s), the Kelvin sign (k) and the old Cyrillic letter forms (в, д, о, с, т, ъ).
bool equates_with_foldable(char32_t c) { return c == 0x17F || c == 0x212A || (c >= 0x1C80 && c <= 0x1C88); }

void append_folded(std::string& out, char32_t c, std::string_view bytes) {
    if (c >= 'A' && c <= 'Z') {
        out += static_cast<char>(c - 'A' + 'a');
    } else if (c >= 0x400 && c <= 0x40F) {
        unicode::append_utf8(out, c + 0x50);
    } else if (c >= 0x410 && c <= 0x42F) {
        unicode::append_utf8(out, c + 0x20);
    } else {
        out.append(bytes);
    }
}

std::uint16_t pair_slot(char a, char b) {
    const auto x = static_cast<unsigned>(static_cast<unsigned char>(a));
    const auto y = static_cast<unsigned>(static_cast<unsigned char>(b));
    return static_cast<std::uint16_t>((x * 31 + y) % FoldedText::kSlots);
}

// The plain runs a match of the expression holds whole: those of its leading sequence of
// literal characters, which white-space and word-class escapes (\s, \d, \w, \b and their
// negations) may separate. The walk ends at the first other construct, and drops a
// character a repeat follows. None when a "|" anywhere could offer a way around them.
std::vector<std::string> plain_sequence(std::string_view expression) {
    std::vector<std::string> pieces;
    if (expression.find('|') != std::string_view::npos) return pieces;
    std::string piece;
    std::size_t last = 0;  // bytes of the last literal character in `piece`, 0 for none
    auto close = [&] {
        if (!piece.empty()) pieces.push_back(std::move(piece));
        piece.clear();
        last = 0;
    };
    std::size_t at = expression.starts_with('^') ? 1 : 0;
    while (at < expression.size()) {
        const char c = expression[at];
        if (c == '?' || c == '*' || c == '+' || c == '{') {
            piece.resize(piece.size() - last);
            close();
            if (c == '{') break;
            ++at;
            if (at < expression.size() && (expression[at] == '?' || expression[at] == '+')) ++at;
            continue;
        }
        if (std::string_view("^$.[]()}").find(c) != std::string_view::npos) break;
        if (c == '\\') {
            if (at + 1 >= expression.size()) break;
            const auto next = static_cast<unsigned char>(expression[at + 1]);
            if (std::string_view("sSdDwWbB").find(static_cast<char>(next)) != std::string_view::npos) {
                close();
                at += 2;
                continue;
            }
            const bool alphanumeric = (next >= '0' && next <= '9') || ((next | 0x20) >= 'a' && (next | 0x20) <= 'z');
            if (next >= 0x80 || alphanumeric) break;
            piece += static_cast<char>(next);  // an escaped sign stands for itself
            last = 1;
            at += 2;
            continue;
        }
        const unicode::CodePoint cp = code_point_at(expression, at);
        piece.append(expression.substr(at, cp.length));
        last = cp.length;
        at += cp.length;
    }
    close();
    return pieces;
}

// The foldable runs of `text`, folded, added to `needle`.
void add_runs(Needle& needle, std::string_view text) {
    std::string run;
    auto close = [&] {
        if (run.empty()) return;
        for (std::size_t i = 1; i < run.size(); ++i) needle.pair_slots.push_back(pair_slot(run[i - 1], run[i]));
        needle.pieces.push_back(std::move(run));
        run.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        const unicode::CodePoint c = code_point_at(text, at);
        if (foldable(c.value))
            append_folded(run, c.value, text.substr(at, c.length));
        else
            close();
        at += c.length;
    }
    close();
}

}  // namespace

Needle alias_needle(std::string_view alias) {
    Needle needle;
    if (alias.starts_with(kPhonePrefix)) return needle;
    if (!alias.starts_with(kRegexPrefix)) {
        add_runs(needle, alias);
        return needle;
    }
    for (const std::string& piece : plain_sequence(alias.substr(kRegexPrefix.size()))) add_runs(needle, piece);
    return needle;
}

std::optional<FoldedText> fold_for_needles(std::string_view text) {
    FoldedText out;
    out.text.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const unicode::CodePoint c = code_point_at(text, at);
        if (equates_with_foldable(c.value)) return std::nullopt;
        append_folded(out.text, c.value, text.substr(at, c.length));
        at += c.length;
    }
    for (std::size_t i = 1; i < out.text.size(); ++i) {
        const std::uint16_t slot = pair_slot(out.text[i - 1], out.text[i]);
        out.pairs[slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
    return out;
}

bool may_hold(const FoldedText& text, const Needle& needle) {
    for (const std::uint16_t slot : needle.pair_slots)
        if ((text.pairs[slot / 64] >> (slot % 64) & 1) == 0) return false;
    for (const std::string& piece : needle.pieces)
        if (text.text.find(piece) == std::string::npos) return false;
    return true;
}

}  // namespace korvelin::registry
