#include "pdf/assemble.hpp"

#include <algorithm>
#include <utility>

#include "base/unicode.hpp"

namespace korvelin::pdf::assemble {

namespace {

struct Building {
    Text last;  // geometry of the last run added; its text is not kept
    double tallest = 0;
    double x = 0;
    double y = 0;
    std::string text;
};

double height(const Text& r) { return r.y1 - r.y0; }

// Whether r continues the line, judged against its last run P.
struct Fit {
    bool joins = false;
    bool spaced = false;
};

Fit fit(const Building& line, const Text& r) {
    const Text& p = line.last;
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

Text geometry(const Text& r) { return Text{{}, r.x0, r.x1, r.y0, r.y1}; }

void start_line(std::vector<Building>& lines, const Text& r) {
    Building line;
    line.tallest = height(r);
    line.x = r.x0;
    line.y = r.y1;
    line.text = r.text;
    line.last = geometry(r);
    lines.push_back(std::move(line));
}

void join_line(Building& line, const Text& r, bool space) {
    if (space) line.text.push_back(' ');
    line.text += r.text;
    line.tallest = std::max(line.tallest, height(r));
    line.x = std::min(line.x, r.x0);
    line.y = std::max(line.y, r.y1);
    line.last = geometry(r);
}

}  // namespace

std::vector<Line> assemble_lines(const std::vector<RunItem>& runs, std::optional<Band> band) {
    std::vector<Building> building;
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
        const Fit f = building.empty() ? Fit{} : fit(building.back(), *r);
        if (f.joins) {
            join_line(building.back(), *r, f.spaced || pending_break);
        } else {
            start_line(building, *r);
        }
        pending_break = false;
    }

    std::vector<Line> lines;
    for (Building& line : building) {
        if (unicode::trim(line.text).empty()) continue;
        lines.push_back(Line{line.x, line.y, unicode::squeeze_spaces(line.text)});
    }
    return lines;
}

}  // namespace korvelin::pdf::assemble
