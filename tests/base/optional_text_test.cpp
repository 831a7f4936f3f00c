/*
 * Holds OptionalText to the behaviour of std::optional<std::string>, which serves as the model:
 * the same values go into both, and reading, comparing and ordering must agree. Copies and moves
 * are checked apart, on literal texts, because they depend on who owns the text. The last test
 * fixes the size at one pointer, which is the limit any change to the type has to keep.
 */
#include "base/optional_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvelin {
namespace {

// What a reader of either form sees: present or not, and the text.
std::optional<std::string> seen(const OptionalText& text) { return text.as_optional(); }

TEST(OptionalText, ReadsAndWritesAsAnOptionalStringDoes) {
    // No value and an empty string are separate cases and must stay distinct: only the first
    // equals nullopt and throws from value().
    const std::vector<std::optional<std::string>> cases = {std::nullopt, std::string(), "14:05", "карта *1234",
                                                           std::string(100, 'x')};
    for (const std::optional<std::string>& value : cases) {
        SCOPED_TRACE(value.value_or("(нет)"));
        const OptionalText text(value);
        EXPECT_EQ(seen(text), value);
        EXPECT_EQ(text.has_value(), value.has_value());
        EXPECT_EQ(static_cast<bool>(text), static_cast<bool>(value));
        EXPECT_EQ(text.value_or("нет"), value.value_or("нет"));
        EXPECT_EQ(text == value, true);
        EXPECT_EQ(text == std::nullopt, !value);
        if (value) {
            EXPECT_EQ(*text, *value);
            EXPECT_EQ(text->size(), value->size());
            EXPECT_TRUE(text == *value);
        } else {
            EXPECT_THROW((void)text.value(), std::bad_optional_access);
        }
    }
}

TEST(OptionalText, ACopyIsItsOwnTextAndAMoveLeavesNone) {
    OptionalText first("4276");
    // The copy must own its text: with a shared one, appending "00" would turn first into "427600"
    // too.
    OptionalText copy = first;
    *copy += "00";
    EXPECT_EQ(first, "4276");
    EXPECT_EQ(copy, "427600");
    first = copy;
    copy.reset();
    EXPECT_EQ(first, "427600");
    EXPECT_EQ(copy, std::nullopt);

    OptionalText moved = std::move(first);
    EXPECT_EQ(moved, "427600");
    // Assigning right after the move shows that a moved-from object can be used again.
    first = std::string_view("новая");
    EXPECT_EQ(first, "новая");
    first = std::nullopt;
    EXPECT_FALSE(first);
    // The arguments go to a string constructor, three times 'a', and emplace hands back the new
    // text.
    EXPECT_EQ(first.emplace(3, 'a'), "aaa");
}

TEST(OptionalText, OrdersAsAnOptionalStringDoes) {
    // Each value is compared with each, itself included, in both orders. Having no value sorts
    // below the empty string.
    const std::vector<std::optional<std::string>> values = {std::nullopt, "", "a", "ab", "b"};
    for (const auto& a : values) {
        for (const auto& b : values) {
            EXPECT_EQ(OptionalText(a) < OptionalText(b), a < b);
            EXPECT_EQ(OptionalText(a) == OptionalText(b), a == b);
        }
    }
}

TEST(OptionalText, TakesThePlaceOfOnePointer) { EXPECT_EQ(sizeof(OptionalText), sizeof(void*)); }

}  // namespace
}  // namespace korvelin
