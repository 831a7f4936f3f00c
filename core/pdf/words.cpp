#include "pdf/words.hpp"

#include <algorithm>
#include <numeric>
#include <utility>
#include <variant>

namespace korvelin::pdf {

namespace {

// A word being built, in the page's user space (y growing upwards).
struct Building {
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
    double last_x0 = 0;  // the last glyph's left edge and sane right edge
    double last_end = 0;
    std::string text;
};

double height(const assemble::Text& r) { return r.y1 - r.y0; }

// A glyph box wider than its height allows is a wrong width: its right edge is taken
// where a sane width would end, as the text lines take it.
double sane_end(const assemble::Text& r) { return r.x0 + std::min(r.x1 - r.x0, 1.2 * height(r)); }

// The glyph's text without control characters: a font's map may give any code point.
void append_printable(std::string& out, const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out.push_back(c);
}

// Whether the glyph goes on the word: on its line, and no wider gap from its last glyph
// than 0.15 of the glyph's height, nor back past that glyph's start.
bool continues(const Building& word, const assemble::Text& r) {
    const double h = height(r);
    const double overlap = std::min(word.y1, r.y1) - std::max(word.y0, r.y0);
    if (!(overlap > 0.5 * std::min(word.y1 - word.y0, h))) return false;
    const double gap = r.x0 - word.last_end;
    return gap <= 0.15 * h && r.x0 >= word.last_x0;
}

struct Shown {
    double x = 0;
    double y = 0;
};

// A point of user space on the page as shown: x from its left, y down from its top.
Shown shown(const PageView& v, double x, double y) {
    switch (v.quarter_turns) {
        case 1:
            return {y - v.bottom, x - v.left};
        case 2:
            return {v.right - x, y - v.bottom};
        case 3:
            return {v.top - y, v.right - x};
        default:
            return {x - v.left, v.top - y};
    }
}

void finish(std::vector<Word>& words, Building& b, const PageView& view, unsigned page) {
    if (b.text.empty()) return;
    const Shown p = shown(view, b.x0, b.y0);
    const Shown q = shown(view, b.x1, b.y1);
    Word& w = words.emplace_back();
    w.page = page;
    w.x0 = std::min(p.x, q.x);
    w.x1 = std::max(p.x, q.x);
    w.y = std::min(p.y, q.y);
    w.height = std::max(p.y, q.y) - w.y;
    w.text = std::move(b.text);
    b.text.clear();
}

void start(Building& b, const assemble::Text& r) {
    b.x0 = r.x0;
    b.x1 = sane_end(r);
    b.y0 = r.y0;
    b.y1 = r.y1;
    b.last_x0 = r.x0;
    b.last_end = b.x1;
    b.text.clear();
    append_printable(b.text, r.text);
}

void add(Building& b, const assemble::Text& r) {
    b.x1 = std::max(b.x1, sane_end(r));
    b.y0 = std::min(b.y0, r.y0);
    b.y1 = std::max(b.y1, r.y1);
    b.last_x0 = r.x0;
    b.last_end = sane_end(r);
    append_printable(b.text, r.text);
}

}  // namespace

PageBox shown_box(const PageView& view, unsigned page) {
    const double width = view.right - view.left;
    const double height = view.top - view.bottom;
    if (view.quarter_turns % 2 == 1) return PageBox{page, height, width};
    return PageBox{page, width, height};
}

std::vector<Word> page_words(const std::vector<assemble::RunItem>& runs, const PageView& view, unsigned page) {
    std::vector<Word> words;
    Building word;
    bool building = false;
    for (const assemble::RunItem& item : runs) {
        const auto* r = std::get_if<assemble::Text>(&item);
        if (!r || r->y0 >= r->y1 || r->x0 > r->x1) {
            // A blank glyph ends the word; so does a glyph with no box.
            if (building) finish(words, word, view, page);
            building = false;
            if (words.size() > kMaxPageWords) return words;
            continue;
        }
        if (building && continues(word, *r)) {
            add(word, *r);
            continue;
        }
        if (building) finish(words, word, view, page);
        if (words.size() > kMaxPageWords) return words;
        start(word, *r);
        building = true;
    }
    if (building) finish(words, word, view, page);
    return words;
}

std::vector<WordLine> word_lines(const std::vector<Word>& words) { return word_lines(words, 0, words.size()); }

std::vector<WordLine> word_lines(const std::vector<Word>& words, std::size_t from, std::size_t to) {
    std::vector<WordLine> lines;
    std::vector<std::size_t> order;
    to = std::min(to, words.size());
    for (std::size_t first = from; first < to;) {
        std::size_t last = first;
        while (last < to && words[last].page == words[first].page) ++last;
        order.resize(last - first);
        std::iota(order.begin(), order.end(), first);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return words[a].y < words[b].y || (words[a].y == words[b].y && words[a].x0 < words[b].x0);
        });
        const std::size_t page_first = lines.size();
        // Each line is judged by its tallest word: a small mark beside tall text stays on its
        // line, and lines close together are not chained into one.
        std::size_t tallest = 0;
        for (const std::size_t i : order) {
            const Word& w = words[i];
            if (lines.size() > page_first) {
                const Word& t = words[tallest];
                const double overlap = std::min(t.y + t.height, w.y + w.height) - std::max(t.y, w.y);
                if (overlap > 0.5 * std::min(t.height, w.height)) {
                    WordLine& line = lines.back();
                    line.words.push_back(i);
                    line.top = std::min(line.top, w.y);
                    if (w.height > line.tallest) {
                        line.tallest = w.height;
                        tallest = i;
                    }
                    continue;
                }
            }
            lines.push_back(WordLine{w.page, w.y, w.height, {i}});
            tallest = i;
        }
        for (std::size_t l = page_first; l < lines.size(); ++l) {
            std::vector<std::size_t>& ws = lines[l].words;
            std::stable_sort(ws.begin(), ws.end(), [&](std::size_t a, std::size_t b) { return words[a].x0 < words[b].x0; });
        }
        first = last;
    }
    return lines;
}

std::string line_text(const WordLine& line, const std::vector<Word>& words) {
    std::string text;
    for (const std::size_t i : line.words) {
        if (!text.empty()) text.push_back(' ');
        text += words[i].text;
    }
    return text;
}

}  // namespace korvelin::pdf
