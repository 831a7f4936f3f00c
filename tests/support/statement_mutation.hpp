#pragma once
// Broken fixtures: a statement layout with one thing changed, and the message its
// parse must fail with.
#include <functional>
#include <vector>

#include "base/result.hpp"
#include "store/import/statement.hpp"
#include "support/statement_layout.hpp"

namespace korvelin::testing {

struct Mutation {
    const char* name;
    std::function<void(Layout&)> apply;
    const char* message;
};

using LayoutParser = std::function<Result<store::import::Statement>(const Layout&)>;

// Each mutation on a fresh copy of `base`: the parse fails with exactly its message.
void expect_each_error(const Layout& base, const std::vector<Mutation>& mutations, const LayoutParser& parse);

}  // namespace korvelin::testing
