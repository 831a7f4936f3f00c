/*
 * Checks that an array of enum values counts as complete only when it holds each value once, in
 * declaration order. Each constexpr array is either a full list or departs from one in a single
 * way, and a table pairs the answer with the wanted one.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "base/enum_values.hpp"

namespace korvelin {
namespace {

using enum_values::lists_every_value;

enum class Three { a, b, c };
struct Holder {
    enum class Inner : std::uint8_t { x, y };
};

constexpr Three kAll[] = {Three::a, Three::b, Three::c};
constexpr Three kLastMissing[] = {Three::a, Three::b};  // a value appended to the enum only
constexpr Three kFirstMissing[] = {Three::b, Three::c};
constexpr Three kSwapped[] = {Three::a, Three::c, Three::b};
// The first three entries equal kAll, so only the fourth tells this array apart from a full list.
constexpr Three kRepeated[] = {Three::a, Three::b, Three::c, Three::c};
constexpr Holder::Inner kInner[] = {Holder::Inner::x, Holder::Inner::y};
constexpr Holder::Inner kInnerShort[] = {Holder::Inner::x};

TEST(EnumValues, AnArrayListsEveryValueOnlyWhenWholeAndInOrder) {
    struct Case {
        const char* what;
        bool lists;
        bool wanted;
    };
    const Case cases[] = {
        {"every value in order", lists_every_value(kAll), true},
        {"the last value missing", lists_every_value(kLastMissing), false},
        {"the first value missing", lists_every_value(kFirstMissing), false},
        {"two values swapped", lists_every_value(kSwapped), false},
        {"a value repeated past the last", lists_every_value(kRepeated), false},
        {"a one-byte enum inside a record", lists_every_value(kInner), true},
        {"a one-byte enum short of its last", lists_every_value(kInnerShort), false},
    };
    // EXPECT_EQ lets later rows run after a mismatch, and the row's text says which one failed.
    for (const Case& c : cases) EXPECT_EQ(c.lists, c.wanted) << c.what;
}

}  // namespace
}  // namespace korvelin
