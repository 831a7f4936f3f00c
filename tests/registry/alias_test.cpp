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
    const std::vector<Case> cases = {
        {"phone:79161234567", "Перевод +7 (916) 123-45-67", true},
        {"phone:79161234567", "8 916 123 45 67", true},
        {"phone:79161234567", "0079161234567", true},
        {"phone:79161234567", "9161234567", true},
        {"phone:79161234567", "19161234567", false},
        {"phone:79161234567", "91612345678", false},
        {"phone:4567", "tel 45-67", true},
        {"phone:4567", "1234567", false},
        {"[", "a [b", true},
        {"a+b", "A+B", true},
        {"a+b", "aab", false},
        {"(x)|y", "y", false},
        {"re:ООО Ромашка\\s+\\d+", "ооо ромашка  12", true},
        {"Re:x", "re:x", true},
        {"Re:x", "x", false},
        {"PHONE:123", "phone:123", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias + " / " + c.text);
        auto pattern = registry::compile_alias(c.alias);
        ASSERT_TRUE(pattern.ok()) << pattern.error();
        EXPECT_EQ(regex::is_match(**pattern, c.text), c.matches);
    }
}

TEST(AliasPattern, BrokenExpressionIsRefused) {
    auto pattern = registry::compile_alias("re:[");
    ASSERT_FALSE(pattern.ok());
    EXPECT_EQ(pattern.error().rfind("псевдоним справочника не разобран: ", 0), 0u) << pattern.error();
}

}  // namespace
}  // namespace korvelin
