#pragma once
// Tables of broken statement fixtures: each edit breaks one thing and names the
// message the parser must give for it.
#include <functional>
#include <span>
#include <string>

#include "base/result.hpp"
#include "store/import/statement.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

struct LayoutBreak {
    const char* name;
    std::function<void(Layout&)> apply;
    std::string message;
};

using LayoutParser = Result<store::import::Statement> (*)(std::span<const pdf::TextLine>);

// Applies each break to a fresh copy of `base` and expects `parse` to fail with its
// message.
void expect_each_error(const Layout& base, LayoutParser parse, std::span<const LayoutBreak> breaks);

// The cell at exactly this place (asserting it exists), for texts a fixture repeats.
Cell& cell_at(Layout& layout, unsigned page, double x, double top);

}  // namespace korvelin::testing
