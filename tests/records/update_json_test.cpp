// The self-update's answers: no release is null, unknown values are null.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "records/json.hpp"
#include "records/update.hpp"

namespace korvelin::records {
namespace {

TEST(UpdateProgress, TotalIsNullWhenUnknown) {
    // Zero bytes is a known value and stays 0; just the unknown total becomes null.
    EXPECT_EQ(to_json(UpdateProgress{0, std::nullopt}), R"({"downloaded":0,"total":null})");
    EXPECT_EQ(to_json(UpdateProgress{1048576, 52428800}), R"({"downloaded":1048576,"total":52428800})");
}

TEST(UpdateInfoJson, NoReleaseIsNullAndMissingNotesAreNull) {
    // The whole answer is null, not an object with null members.
    EXPECT_EQ(to_json(std::optional<UpdateInfo>{}), "null");
    EXPECT_EQ(to_json(std::optional<UpdateInfo>{UpdateInfo{"1.23.0", std::nullopt}}), R"({"version":"1.23.0","notes":null})");
    // The input holds a real line break, while the raw literal expects a backslash and the letter
    // n.
    EXPECT_EQ(to_json(std::optional<UpdateInfo>{UpdateInfo{"1.23.0", "Исправления\nи \"улучшения\""}}),
              R"({"version":"1.23.0","notes":"Исправления\nи \"улучшения\""})");
}

}  // namespace
}  // namespace korvelin::records
