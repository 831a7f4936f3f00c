#pragma once
// Bank statement fixtures in parser tests: reading one through the format table, and
// tables of broken copies, each breaking one thing and naming the message the parser
// must give for it.
#include <functional>
#include <optional>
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

// The layout's lines through the format table; a test failure (and none) unless
// `detect` accepts them and the parser it chooses succeeds.
std::optional<store::import::Statement> recognized(const Layout& layout,
                                                   bool (*detect)(std::span<const pdf::TextLine>));

using LayoutParser = Result<store::import::Statement> (*)(std::span<const pdf::TextLine>);

// Applies each break to a fresh copy of `base` and expects `parse` to fail with its
// message.
void expect_each_error(const Layout& base, LayoutParser parse, std::span<const LayoutBreak> breaks);

// The cell at exactly this place (asserting it exists), for texts a fixture repeats.
Cell& cell_at(Layout& layout, unsigned page, double x, double top);

}  // namespace korvelin::testing
