// The JSON of the mark and untracked-account answers: keys in declared order, money
// and days as text, the untracked preview as the mark preview plus `regroup`.
#include <gtest/gtest.h>

#include "records/json.hpp"
#include "records/mark_preview.hpp"
#include "records/pattern_suggestion.hpp"
#include "records/untracked_preview.hpp"

namespace korvelin {
namespace {

using namespace records;

TEST(MarkPreviewJson, KeysInOrderAndUntrackedAddsRegroup) {
    const std::vector<TakenLabel> taken = {{"<организация>", 2}, {"без стороны", 1}};
    const std::vector<SampleOp> samples = {{42, "2024-03-05", "Пятёрочка", "", "-150.00", "RUB"}};
    const std::string mark = to_json(MarkPreview{3, 1, taken, samples});
    EXPECT_EQ(mark,
              R"({"gain":3,"already":1,"taken":[{"label":"<организация>","count":2},{"label":"без стороны","count":1}],)"
              R"("samples":[{"id":42,"date":"2024-03-05","title":"Пятёрочка","kind":"","amount":"-150.00",)"
              R"("currency":"RUB"}]})");
    const std::string untracked = to_json(UntrackedPreview{3, 1, taken, samples, 5});
    EXPECT_EQ(untracked, mark.substr(0, mark.size() - 1) + R"(,"regroup":5})");
    EXPECT_EQ(to_json(MarkPreview{}), R"({"gain":0,"already":0,"taken":[],"samples":[]})");
}

TEST(MarkPreviewJson, SuggestionsAreAnArray) {
    EXPECT_EQ(to_json(std::vector<PatternSuggestion>{{"re:ИНН\\D{0,3}7707083893", "ИНН"}}),
              R"([{"pattern":"re:ИНН\\D{0,3}7707083893","kind":"ИНН"}])");
    EXPECT_EQ(to_json(std::vector<PatternSuggestion>{}), "[]");
}

}  // namespace
}  // namespace korvelin
