#include "pdf/assemble.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/unicode.hpp"

namespace korvelin::pdf::assemble {

namespace {

// The line being built; its text is kept apart, in one buffer that serves every line.
// A run's box without its text.
struct Box {
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
};

struct Building {
    Box last;  // of the last run added
    double tallest = 0;
    double x = 0;
    double y = 0;
};

double height(const Text& r) { return r.y1 - r.y0; }
double height(const Box& r) { return r.y1 - r.y0; }

// Whether r continues the line, judged against its last run P.
struct Fit {
    bool joins = false;
    bool spaced = false;
};

Fit fit(const Building& line, const Text& r) {
    const Box& p = line.last;
    const double h = height(r);
    const double hp = height(p);
    const double t = std::max(line.tallest, h);
    const double overlap = std::min(p.y1, r.y1) - std::max(p.y0, r.y0);
    // A glyph box wider than its height allows is a wrong width; measure from a sane right edge.
    const double end = p.x0 + std::min(p.x1 - p.x0, 1.2 * hp);
    const double gap = r.x0 - end;
    Fit result;
    result.joins = overlap > 0.5 * std::max(std::min(hp, h), 0.1) && gap <= t && r.x0 >= p.x0 - 0.5 * t;
    result.spaced = gap > 0.15 * h;
    return result;
}

Box geometry(const Text& r) { return Box{r.x0, r.x1, r.y0, r.y1}; }

void start_line(Building& line, std::string& text, const Text& r) {
    line.tallest = height(r);
    line.x = r.x0;
    line.y = r.y1;
    line.last = geometry(r);
    text.assign(r.text);
}

void join_line(Building& line, std::string& text, const Text& r, bool space) {
    if (space) text.push_back(' ');
    text += r.text;
    line.tallest = std::max(line.tallest, height(r));
    line.x = std::min(line.x, r.x0);
    line.y = std::max(line.y, r.y1);
    line.last = geometry(r);
}

// True when the text holds no white space but single spaces between words: squeezing
// it would give it back unchanged, so it is kept as it is. Looks for the very bytes of
// every White_Space character (U+0009 to U+000D, U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool already_squeezed(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            if (c >= 0x09 && c <= 0x0D) return false;
            if (c == ' ' && byte(i + 1) == ' ') return false;
        } else if (c == 0xC2) {
            if (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0) return false;
        } else if (c == 0xE1) {
            if (byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return false;
        } else if (c == 0xE2) {
            const unsigned char b1 = byte(i + 1);
            const unsigned char b2 = byte(i + 2);
            if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return false;
            if (b1 == 0x81 && b2 == 0x9F) return false;
        } else if (c == 0xE3) {
            if (byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return false;
        }
    }
    return true;
}

// The finished line, its text copied once at its own length: the lines of a long
// statement are held together, and a text grown by doubling keeps up to twice its bytes.
void finish_line(std::vector<Line>& lines, const Building& line, std::string_view text) {
    if (already_squeezed(text)) {
        lines.push_back(Line{line.x, line.y, std::string(text)});
        return;
    }
    if (unicode::trim(text).empty()) return;
    lines.push_back(Line{line.x, line.y, unicode::squeeze_spaces(text)});
}

}  // namespace

std::vector<Line> assemble_lines(const std::vector<RunItem>& runs, std::optional<Band> band) {
    std::vector<Line> lines;
    // Only the last line started can be continued: each is finished when the next starts.
    Building line;
    bool building = false;
    std::string text;
    bool pending_break = false;
    for (const RunItem& item : runs) {
        const Text* r = std::get_if<Text>(&item);
        if (!r) {
            pending_break = true;
            continue;
        }
        if (r->y0 >= r->y1 || r->x0 > r->x1) continue;
        if (band) {
            const double middle = (r->x0 + r->x1) * 0.5;
            if (middle < band->lo || middle > band->hi) {
                pending_break = true;
                continue;
            }
        }
        const Fit f = building ? fit(line, *r) : Fit{};
        if (f.joins) {
            join_line(line, text, *r, f.spaced || pending_break);
        } else {
            if (building) finish_line(lines, line, text);
            start_line(line, text, *r);
            building = true;
        }
        pending_break = false;
    }
    if (building) finish_line(lines, line, text);
    return lines;
}

}  // namespace korvelin::pdf::assemble
