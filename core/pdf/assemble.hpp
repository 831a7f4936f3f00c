#pragma once
// Joining a page's glyph runs into text lines by their geometry alone.
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvelin::pdf::assemble {

// One glyph's box on the page, y growing upwards: x1 is x0 plus the advance width.
struct Text {
    std::string text;  // UTF-8
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
};

// Whatever comes next does not continue the previous text without a space.
struct Break {};

using RunItem = std::variant<Text, Break>;

// Only runs whose middle lies within [lo, hi] are kept.
struct Band {
    double lo = 0;
    double hi = 0;
};

struct Line {
    double x = 0;  // smallest left edge of its runs
    double y = 0;  // greatest top edge of its runs
    std::string text;  // words joined by single spaces
};

// Lines in the order they were started. Never fails. The runs are only read, so that
// one page's runs can be assembled under several bands.
std::vector<Line> assemble_lines(const std::vector<RunItem>& runs, std::optional<Band> band);

}  // namespace korvelin::pdf::assemble
