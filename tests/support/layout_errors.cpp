/*
 * Runs fixtures through the parsers and reports a wrong outcome as a non-fatal GoogleTest failure,
 * so the calling test goes on and must check what it got back. Detectors and parsers see a layout
 * only after layout_lines has turned it into text lines.
 */
#include "support/layout_errors.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "parsers/format.hpp"

namespace korvelin::testing {

std::optional<store::import::Statement> recognized(const Layout& layout,
                                                   bool (*detect)(std::span<const pdf::TextLine>)) {
    const auto lines = layout_lines(layout);
    if (!detect(lines)) {
        ADD_FAILURE() << "the detector does not accept the fixture";
        return std::nullopt;
    }
    // The outer check catches that no format matched, the inner one that the chosen parser failed;
    // only the second has an error to print.
    auto parsed = parsers::detect_and_parse(lines);
    if (!parsed || !*parsed) {
        ADD_FAILURE() << (parsed ? parsed->error() : "no format accepts the fixture");
        return std::nullopt;
    }
    return std::move(**parsed);
}

void expect_each_error(const Layout& base, LayoutParser parse, std::span<const LayoutBreak> breaks) {
    for (const LayoutBreak& b : breaks) {
        Layout broken = base;
        b.apply(broken);
        auto st = parse(layout_lines(broken));
        // A break that parses has no error to compare, so it is reported and the loop goes on.
        if (st) {
            ADD_FAILURE() << b.name << ": parsed, expected " << b.message;
            continue;
        }
        EXPECT_EQ(st.error(), b.message) << b.name;
    }
}

// Coordinates are compared with ==, so pass the fixture's own numbers; of two cells at one place
// the first is returned.
Cell& cell_at(Layout& layout, unsigned page, double x, double top) {
    auto it = std::find_if(layout.begin(), layout.end(),
                           [&](const Cell& c) { return c.page == page && c.x == x && c.top == top; });
    if (it == layout.end()) {
        ADD_FAILURE() << "no cell at page " << page << ", x " << x << ", top " << top;
        throw std::runtime_error("no such cell in the fixture");
    }
    return *it;
}

}  // namespace korvelin::testing
