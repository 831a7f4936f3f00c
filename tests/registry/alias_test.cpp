/*
 * Compiles aliases of each form and searches texts with the resulting patterns, then checks the
 * error for an expression that cannot be compiled. Each row goes through compile_alias and
 * regex::is_match separately, so rows share no state and their order is free.
 */
#include "registry/alias.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvelin {
namespace {

TEST(AliasPattern, FormsMatchAsDescribed) {
    struct Case {
        std::string alias;
        std::string text;
        bool matches;
    };
    // A phone alias is compared by digits, with spaces, brackets and dashes skipped: 8, +7 and 007
    // may precede the last ten digits, but 19161234567 and 91612345678 fail for one foreign digit.
    // Prefixes are case-sensitive, so "Re:x" is plain text.
    const std::vector<Case> cases = {
        {.alias = "phone:79161234567", .text = "Перевод +7 (916) 123-45-67", .matches = true},
        {.alias = "phone:79161234567", .text = "8 916 123 45 67", .matches = true},
        {.alias = "phone:79161234567", .text = "0079161234567", .matches = true},
        {.alias = "phone:79161234567", .text = "9161234567", .matches = true},
        {.alias = "phone:79161234567", .text = "19161234567", .matches = false},
        {.alias = "phone:79161234567", .text = "91612345678", .matches = false},
        {.alias = "phone:4567", .text = "tel 45-67", .matches = true},
        {.alias = "phone:4567", .text = "1234567", .matches = false},
        {.alias = "[", .text = "a [b", .matches = true},
        {.alias = "a+b", .text = "A+B", .matches = true},
        {.alias = "a+b", .text = "aab", .matches = false},
        {.alias = "(x)|y", .text = "y", .matches = false},
        {.alias = "re:ООО Ромашка\\s+\\d+", .text = "ооо ромашка  12", .matches = true},
        {.alias = "Re:x", .text = "re:x", .matches = true},
        {.alias = "Re:x", .text = "x", .matches = false},
        {.alias = "PHONE:123", .text = "phone:123", .matches = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias + " / " + c.text);
        auto pattern = registry::compile_alias(c.alias);
        // A failed compile ends the whole test here, because the next check dereferences the
        // pattern.
        ASSERT_TRUE(pattern.ok()) << pattern.error();
        EXPECT_EQ(regex::is_match(**pattern, c.text), c.matches);
    }
}

TEST(AliasPattern, BrokenExpressionIsRefused) {
    auto pattern = registry::compile_alias("re:[");
    ASSERT_FALSE(pattern.ok());
    EXPECT_EQ(pattern.error(), "псевдоним справочника не разобран: не закрыта квадратная скобка в конце шаблона");
}

}  // namespace
}  // namespace korvelin
