// Writing `Edit`, the inverse that `registry_edit` answers with, and reading it back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "records/edit.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

// A category with something in each list, used for the golden text and for the round trip. It
// holds quotes, a backslash and a line break to exercise escaping, and a negative position. The
// two proposals complement each other: the first has a pattern but no account or fp, the second
// the reverse.
DeletedCategory full_category() {
    return DeletedCategory{3,
                           "Кафе \"У дома\"",
                           "spending",
                           -1,
                           {{1, "mcc:5812"}, {4, "re:(?i)кофе\\s"}},
                           {{"t-bank/1", "ab12"}, {"alfa/2", "cd34"}},
                           {7, 9},
                           {ProposalRow{5, "2025-03-01", "re:кофе", std::nullopt, std::nullopt, "", "applied"},
                            ProposalRow{6, "2025-03-02", std::nullopt, "t-bank/1", "ab12", "строка\nдве", "new"}}};
}

// Fixes the written form: op comes first, then the fields in declared order, and an absent
// optional is written as null and not dropped. Rules go out as pairs such as [1,"mcc:5812"], while
// ops and proposals go out as objects, although the reader takes lists for those as well.
TEST(EditEncode, Goldens) {
    // The edit is optional because there may be none to write; that case gives the bare word null.
    const struct {
        std::optional<Edit> edit;
        std::string json;
    } cases[] = {
        {std::nullopt, "null"},
        {Edit{edit::DeleteAlias{12}}, R"({"op":"delete_alias","id":12})"},
        {Edit{edit::AddAlias{12, std::nullopt, "x"}}, R"({"op":"add_alias","party":12,"contract":null,"pattern":"x"})"},
        {Edit{edit::AddAlias{std::nullopt, "40817810", "y"}},
         R"({"op":"add_alias","party":null,"contract":"40817810","pattern":"y"})"},
        {Edit{edit::SetUntracked{4, false, "", 17}},
         R"({"op":"set_untracked","party":4,"untracked":false,"bank":"","drop_alias":17})"},
        {Edit{edit::UnapplyProposal{3, true, std::nullopt}},
         R"({"op":"unapply_proposal","id":3,"remove_rule":true,"previous":null})"},
        {Edit{edit::SetCard{"0042", "Иван"}}, R"({"op":"set_card","tail":"0042","holder":"Иван"})"},
        {Edit{edit::DeleteCategoryRule{-7}}, R"({"op":"delete_category_rule","id":-7})"},
        {Edit{edit::RestoreAlias{12, 3, std::nullopt, "re:^АЗС\\d"}},
         R"({"op":"restore_alias","id":12,"party":3,"contract":null,"pattern":"re:^АЗС\\d"})"},
        {Edit{edit::RestoreCategory{DeletedCategory{8, "Пусто", "outside", 0, {}, {}, {}, {}}}},
         R"({"op":"restore_category","category":{"id":8,"name":"Пусто","kind":"outside","position":0,)"
         R"("rules":[],"ops":[],"parties":[],"proposals":[]}})"},
        {Edit{edit::RestoreCategory{full_category()}},
         R"({"op":"restore_category","category":{"id":3,"name":"Кафе \"У дома\"","kind":"spending","position":-1,)"
         R"("rules":[[1,"mcc:5812"],[4,"re:(?i)кофе\\s"]],)"
         R"("ops":[{"account":"t-bank/1","fp":"ab12"},{"account":"alfa/2","fp":"cd34"}],"parties":[7,9],)"
         R"("proposals":[{"id":5,"created":"2025-03-01","pattern":"re:кофе","account":null,"fp":null,"note":"",)"
         R"("status":"applied"},{"id":6,"created":"2025-03-02","pattern":null,"account":"t-bank/1","fp":"ab12",)"
         R"("note":"строка\nдве","status":"new"}]}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(edit_to_json(c.edit), c.json);
}

// Each sample is written, wrapped as the edit argument, read again and compared with the original.
// The values sit at the edges: both 64-bit limits, empty texts, outer spaces that must survive,
// and control characters that need escaping.
TEST(EditEncode, EveryVariantReadsBackEqual) {
    // One sample per variant. A new variant needs a line here, or the count at the end of the test
    // no longer matches.
    const std::vector<Edit> edits = {
        {edit::RenameAccount{"t-bank/1", "Карта \\ \"основная\""}},
        {edit::SetArchived{"alfa/40817", true}},
        {edit::AddContract{"alfa", "KZ123", std::nullopt, "Счёт"}},
        {edit::AddParty{"Аренда", "refund"}},
        {edit::UpdateParty{INT64_MAX, "", "income"}},
        {edit::DeleteParty{INT64_MIN}},
        {edit::AddAlias{std::nullopt, "40817", "phone:+79001234567"}},
        {edit::DeleteAlias{0}},
        {edit::SetCard{" 0042 ", "Я"}},
        {edit::DeleteCard{"12a4"}},
        {edit::Mark{"Кафе", "re:\tкафе\u001f"}},
        {edit::AddCategory{"Еда", "Spending"}},
        {edit::UpdateCategory{4, "Еда и кафе", "spending"}},
        {edit::DeleteCategory{4}},
        {edit::AddCategoryRule{4, ""}},
        {edit::DeleteCategoryRule{11}},
        {edit::SetPartyCategory{2, 4}},
        {edit::SetSource{2, true, "5, 20;"}},
        {edit::MarkUntracked{"Копилка", "", "re:копилка"}},
        {edit::SetUntracked{4, false, "", std::nullopt}},
        {edit::SetOpCategory{1001, std::nullopt}},
        {edit::ApplyProposal{-1}},
        {edit::RejectProposal{6}},
        {edit::RestoreAlias{12, std::nullopt, std::nullopt, "x"}},
        {edit::RestoreCategoryRule{11, 4, "mcc:5411"}},
        {edit::RestoreCategory{full_category()}},
        {edit::UnapplyProposal{5, false, 4}},
    };
    // Holds the variant indices met so far; being a set, it does not let a second sample of one
    // variant make up for a missing one.
    std::set<std::size_t> variants;
    for (const auto& e : edits) {
        variants.insert(e.value.index());
        const std::string json = edit_to_json(e);
        auto back = edit_from_json(R"({"edit":)" + json + "}");
        // ASSERT, because the next line dereferences the result, which is allowed only after a
        // successful read. The JSON in the message tells which sample broke.
        ASSERT_TRUE(back.ok()) << json << ": " << back.error();
        EXPECT_EQ(*back, e) << json;
    }
    // decltype looks only at the type of the member, so the number of variants comes from the
    // declaration itself and needs no update by hand.
    EXPECT_EQ(variants.size(), std::variant_size_v<decltype(Edit::value)>);
}

}  // namespace
}  // namespace korvelin::records
