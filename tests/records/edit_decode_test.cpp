// Reading `edit`, the argument of `registry_edit`: its tag, its 27 variants in object
// and array form, and the records a restore_category carries.
#include <gtest/gtest.h>

#include <string>

#include "records/edit.hpp"

namespace korvelin::records {
namespace {

// The opening shared by the failures found inside the argument. The cases below give only what
// follows it; a missing argument has a text of its own without this dash.
const std::string kFrame = "команда registry_edit: аргумент edit — ";

// The edit read from `edit` JSON, or the failure text.
std::string failure(const std::string& edit) {
    // The text is pasted in as the value of the key, so it has to be complete JSON by itself, be
    // it an object, a list, a number or null.
    auto r = edit_from_json(R"({"edit":)" + edit + "}");
    // An edit that decodes against expectation gives "ok", which matches no expected text, so the
    // case fails in its comparison.
    return r.ok() ? "ok" : r.error();
}

// For edits that should decode. A failure is recorded here with the JSON and the error, so the
// callers can compare the returned value directly.
Edit read(const std::string& edit) {
    auto r = edit_from_json(R"({"edit":)" + edit + "}");
    // EXPECT and not ASSERT, because an ASSERT returns void and cannot stand in a function with a
    // result. The streamed part runs only when the check fails, so error() is not asked of a good
    // result.
    EXPECT_TRUE(r.ok()) << edit << ": " << r.error();
    // After a failure a default Edit is handed back, and value() is not touched.
    return r.ok() ? std::move(r).value() : Edit{};
}

// One row of a failure table: the edit as JSON and the reason expected after kFrame.
struct Case {
    std::string edit;
    std::string reason;
};

void expect_failures(const std::vector<Case>& cases) {
    // The checks do not stop at a mismatch, so one run reports all the bad rows, each shown with
    // its JSON.
    for (const auto& c : cases) EXPECT_EQ(failure(c.edit), kFrame + c.reason) << c.edit;
}

// The tag decides which variant is read, so its faults come out before those of the other fields.
// Both forms share the texts: in an object the tag is the value of op, in a list it is the first
// element, so an empty list counts as having no op.
TEST(EditDecode, TagTexts) {
    // The message lists the tags in this order, so a new, renamed or moved variant changes this
    // text as well.
    const std::string all_tags =
        "rename_account, set_archived, add_contract, add_party, update_party, delete_party, "
        "add_alias, delete_alias, set_card, delete_card, mark, add_category, update_category, "
        "delete_category, add_category_rule, delete_category_rule, set_party_category, set_source, "
        "mark_untracked, set_untracked, set_op_category, apply_proposal, reject_proposal, "
        "restore_alias, restore_category_rule, restore_category, unapply_proposal";
    // Tags are compared exactly: a capital letter makes "Rename_account" unknown, and the empty
    // text is an unknown tag too, not a missing one. A null edit is present but is not an object,
    // which sets it apart from an argument that was not given.
    expect_failures({
        {R"({"folder":"t-bank/1","name":"Карта"})", "нет поля op"},
        {R"({"op":7,"folder":"t-bank/1","name":"Карта"})", "поле op: ожидался текст"},
        {R"({"op":null})", "поле op: ожидался текст"},
        {R"({"op":"Rename_account","folder":"t-bank/1","name":"Карта"})",
         "поле op: неизвестное значение «Rename_account», ожидалось одно из: " + all_tags},
        {R"({"op":"","id":1})", "поле op: неизвестное значение «», ожидалось одно из: " + all_tags},
        {R"("x")", "ожидался объект"},
        {"null", "ожидался объект"},
        {"5", "ожидался объект"},
        {"true", "ожидался объект"},
        {"[]", "нет поля op"},
        {R"([7,1])", "поле op: ожидался текст"},
        {R"(["Delete_party",1])", "поле op: неизвестное значение «Delete_party», ожидалось одно из: " + all_tags},
    });
    // A missing argument is told as missing, in the command's words.
    EXPECT_EQ(edit_from_json("{}").error(), "команда registry_edit: нет аргумента edit");
    // The name of the argument is matched by case as well, so "Edit" does not stand in for "edit".
    EXPECT_EQ(edit_from_json(R"({"Edit":{"op":"delete_party","id":1}})").error(),
              "команда registry_edit: нет аргумента edit");
}

// Unlike the faults of the tag, a wrong value is told without the name of its field.
TEST(EditDecode, FieldTexts) {
    // The row of set_source with three fields shows the key order: days sorts before party, so the
    // number in days is reported as "ожидался текст" before the text in party is looked at.
    // Numbers are judged by how they are written: 5.0 and 1e3 are whole in value but refused, and
    // "5" in quotes is not converted. 9223372036854775808 is one above the largest 64-bit integer,
    // hence the text with the range.
    expect_failures({
        // Missing fields are named after every key was read, the first declared first.
        {R"({"op":"rename_account","folder":"t-bank/1"})", "нет поля name"},
        {R"({"op":"rename_account"})", "нет поля folder"},
        {R"({"op":"restore_category_rule"})", "нет поля id"},
        {R"({"op":"mark_untracked","label":"Копилка","pattern":"x"})", "нет поля bank"},
        {R"({"op":"add_category","name":"Еда"})", "нет поля kind"},
        {R"({"op":"update_category","name":"Еда","kind":"spending"})", "нет поля id"},
        // Values are read in key order: the first wrong one by key is named.
        {R"({"op":"update_party","id":1,"label":2,"incoming":3})", "ожидался текст"},
        {R"({"op":"set_source","party":"x","distribute":true,"days":5})",
         "ожидался текст"},
        {R"({"op":"delete_party","id":"5"})", "ожидалось число"},
        {R"({"op":"delete_party","id":5.0})", "ожидалось целое число"},
        {R"({"op":"apply_proposal","id":1e3})", "ожидалось целое число"},
        {R"({"op":"delete_category_rule","id":9223372036854775808})",
         "ожидалось число от -9223372036854775808 до 9223372036854775807"},
        {R"({"op":"set_archived","folder":"t-bank/1","archived":1})", "ожидалось true или false"},
        {R"({"op":"set_source","party":1,"distribute":1,"days":""})", "ожидалось true или false"},
        {R"({"op":"set_source","party":1,"distribute":true,"days":[1,15]})",
         "ожидался текст"},
        {R"({"op":"set_source","party":1,"distribute":true,"days":null})", "ожидался текст"},
        {R"({"op":"set_card","tail":1234,"holder":"Я"})", "ожидался текст"},
        {R"({"op":"add_category","name":"Еда","kind":null})", "ожидался текст"},
        {R"({"op":"add_category_rule","category":"Еда","pattern":"x"})", "ожидалось число"},
        {R"({"op":"add_alias","party":"3","pattern":"x"})", "ожидалось число"},
        {R"({"op":"restore_category","category":null})", "ожидался объект"},
        {R"({"op":"restore_category","category":"x"})", "ожидался объект"},
    });
}

TEST(EditDecode, ObjectFormSkipsUnknownKeysAndTakesNullOptionalsAsAbsent) {
    // Keys that the variant does not know are skipped whatever their type, so the list in note and
    // the number in Name do no harm. The op key need not come first either.
    EXPECT_EQ(read(R"({"note":[1],"op":"rename_account","folder":"t-bank/1","name":"Карта","Name":5})"),
              (Edit{edit::RenameAccount{"t-bank/1", "Карта"}}));
    EXPECT_EQ(read(R"({"op":"delete_card","tail":"0042","holder":"Я"})"), (Edit{edit::DeleteCard{"0042"}}));
    // The category may be left out here, and unlike a missing required field this gives no error.
    EXPECT_EQ(read(R"({"op":"set_op_category","operation":9,"note":"x","label":{}})"),
              (Edit{edit::SetOpCategory{9, std::nullopt}}));
    EXPECT_EQ(read(R"({"op":"set_party_category","party":4})"), (Edit{edit::SetPartyCategory{4, std::nullopt}}));
    EXPECT_EQ(read(R"({"op":"set_party_category","party":4,"category":null})"),
              (Edit{edit::SetPartyCategory{4, std::nullopt}}));
    // An optional field that is null reads the same as one that is left out. If both reads failed,
    // the two default edits would compare equal, but read would already have recorded the
    // failures.
    EXPECT_EQ(read(R"({"op":"add_contract","bank":"alfa","number":"40817","name":"Счёт"})"),
              read(R"({"op":"add_contract","bank":"alfa","number":"40817","folder":null,"name":"Счёт"})"));
    // Decoding looks at the shape alone: an alias with neither party nor contract is still read.
    EXPECT_EQ(read(R"({"op":"add_alias","pattern":"re:^АЗС"})"),
              (Edit{edit::AddAlias{std::nullopt, std::nullopt, "re:^АЗС"}}));
    EXPECT_EQ(read(R"({"op":"restore_alias","id":12,"pattern":"x"})"),
              (Edit{edit::RestoreAlias{12, std::nullopt, std::nullopt, "x"}}));
    EXPECT_EQ(read(R"({"op":"delete_party","id":-5})"), (Edit{edit::DeleteParty{-5}}));
    // The largest 64-bit integer is still accepted; one more is refused in FieldTexts.
    EXPECT_EQ(read(R"({"op":"delete_category_rule","id":9223372036854775807})"),
              (Edit{edit::DeleteCategoryRule{INT64_MAX}}));
    // An empty text is a value and is kept as such. In this field null is refused, so "" cannot be
    // swapped for it.
    EXPECT_EQ(read(R"({"op":"set_source","party":1,"distribute":false,"days":""})"),
              (Edit{edit::SetSource{1, false, ""}}));
    EXPECT_EQ(read(R"({"op":"mark_untracked","label":"Копилка","bank":"","pattern":"x"})"),
              (Edit{edit::MarkUntracked{"Копилка", "", "x"}}));
    // A key repeated in the call's text counts with its last value.
    EXPECT_EQ(read(R"({"op":"delete_party","id":1,"id":2})"), (Edit{edit::DeleteParty{2}}));
}

// In the list form the fields have no names, so their declared order is part of the format:
// swapping two members of a variant changes what an existing list means.
TEST(EditDecodeArray, FieldsInDeclaredOrder) {
    EXPECT_EQ(read(R"(["delete_party",7])"), (Edit{edit::DeleteParty{7}}));
    // The last field may be absent, but the list still needs a null in its place; without it the
    // count is wrong, as the table below shows.
    EXPECT_EQ(read(R"(["unapply_proposal",3,true,null])"), (Edit{edit::UnapplyProposal{3, true, std::nullopt}}));
    EXPECT_EQ(read(R"(["mark","Кафе","re:кафе"])"), (Edit{edit::Mark{"Кафе", "re:кафе"}}));
    // The elements are the party, the untracked flag, the bank and the drop_alias number, in that
    // order.
    EXPECT_EQ(read(R"(["set_untracked",4,false,"",17])"), (Edit{edit::SetUntracked{4, false, "", 17}}));
    // The counts in the texts leave out the tag: ["delete_party",7,8] has three elements and is
    // told as 2 where 1 was expected. The last row has one field of two, yet its wrong type is
    // reported and not the count, because elements are read as they come.
    expect_failures({
        {R"(["delete_party"])", "элементов в списке: 0, ожидалось 1"},
        {R"(["delete_party",7,8])", "элементов в списке: 2, ожидалось 1"},
        {R"(["unapply_proposal",3,true])",
         "элементов в списке: 2, ожидалось 3"},
        {R"(["mark","Кафе"])", "элементов в списке: 1, ожидалось 2"},
        {R"(["mark","Кафе","x","y"])", "элементов в списке: 3, ожидалось 2"},
        {R"(["rename_account"])", "элементов в списке: 0, ожидалось 2"},
        {R"(["set_untracked",4,false])",
         "элементов в списке: 2, ожидалось 4"},
        {R"(["restore_category"])", "элементов в списке: 0, ожидалось 1"},
        // Every field needs its element, an optional one included; a wrong element
        // is named before the array runs short.
        {R"(["add_alias",null,"x"])", "элементов в списке: 2, ожидалось 3"},
        {R"(["set_card",42])", "ожидался текст"},
    });
}

// A restore_category edit around one DeletedCategory written as JSON.
std::string restore(const std::string& category) { return R"({"op":"restore_category","category":)" + category + "}"; }

// One proposal in object form, with account and fp given as null. It must stay equal to the
// ProposalRow with id 5 in ObjectAndArrayFormsReadAlike, which is compared with it.
const std::string kProposal =
    R"({"id":5,"created":"2025-03-01","pattern":"re:кофе","account":null,"fp":null,"note":"","status":"new"})";

// A restore_category edit whose DeletedCategory object has these parts.
struct CategoryJson {
    // A piece of an object without braces, so that a case can spoil, rename or drop a single key.
    // The defaults here and below are valid, so a case that replaces one part fails because of
    // that part alone.
    std::string scalars = R"("id":3,"name":"Кафе","kind":"spending","position":2)";
    std::string rules = "[]";
    std::string ops = "[]";
    std::string parties = "[]";
    std::string proposals = "[]";
    // Joins the parts into the JSON of a whole edit. A comma always follows the scalars, so they
    // must hold at least one key or the text is no longer JSON.
    std::string edit() const {
        return restore("{" + scalars + R"(,"rules":)" + rules + R"(,"ops":)" + ops + R"(,"parties":)" + parties +
                       R"(,"proposals":)" + proposals + "}");
    }
};

// The lists inside a category differ in what they take. A rule is a pair and must be a list of
// two, so an object with id and pattern is refused; ops and proposals can be objects or lists. A
// rule that is no list at all and a rule of the wrong length have separate texts. For a proposal
// object without pattern, account, fp and note, only note is named, as the other three may be
// absent.
TEST(EditDecodeDeletedCategory, FailureTexts) {
    expect_failures({
        {CategoryJson{.rules = R"([{"id":1,"pattern":"x"}])"}.edit(), "ожидался список из 2 элементов"},
        {CategoryJson{.rules = R"(["x"])"}.edit(), "ожидался список из 2 элементов"},
        {CategoryJson{.rules = R"([[1,"x",2]])"}.edit(), "элементов в списке: 3, ожидалось 2"},
        {CategoryJson{.rules = R"([[1]])"}.edit(), "элементов в списке: 1, ожидалось 2"},
        {CategoryJson{.rules = R"([[]])"}.edit(), "элементов в списке: 0, ожидалось 2"},
        {CategoryJson{.rules = R"([["x",1]])"}.edit(), "ожидалось число"},
        {CategoryJson{.rules = R"([[1,2]])"}.edit(), "ожидался текст"},
        {CategoryJson{.rules = R"([[1,"a"],[2]])"}.edit(), "элементов в списке: 1, ожидалось 2"},
        {CategoryJson{.rules = "{}"}.edit(), "ожидался список"},
        {CategoryJson{.parties = "null"}.edit(), "ожидался список"},
        {CategoryJson{.parties = R"([1,"2"])"}.edit(), "ожидалось число"},
        {CategoryJson{.ops = R"([{"account":"t-bank/1"}])"}.edit(), "нет поля fp"},
        {CategoryJson{.ops = R"([["t-bank/1"]])"}.edit(),
         "элементов в списке: 1, ожидалось 2"},
        {CategoryJson{.ops = "[null]"}.edit(), "ожидался объект"},
        {CategoryJson{.proposals = R"([{"id":5,"created":"2025-03-01","status":"new"}])"}.edit(),
         "нет поля note"},
        {CategoryJson{.proposals = R"([[5,"2025-03-01",null,null,null,""]])"}.edit(),
         "элементов в списке: 6, ожидалось 7"},
        {CategoryJson{.proposals = R"([[5,"2025-03-01",null,null,null,"","new",1]])"}.edit(),
         "элементов в списке: 8, ожидалось 7"},
        {CategoryJson{.proposals = "[1]"}.edit(), "ожидался объект"},
        {CategoryJson{.scalars = R"("id":3,"name":"Кафе","kind":"spending","position":2.5)"}.edit(),
         "ожидалось целое число"},
        {CategoryJson{.scalars = R"("id":3,"name":"Кафе","kind":"spending","position":"2")"}.edit(),
         "ожидалось число"},
        {CategoryJson{.scalars = R"("id":3,"name":"Кафе","kind":"spending","position":9223372036854775808)"}.edit(),
         "ожидалось число от -9223372036854775808 до 9223372036854775807"},
        {CategoryJson{.scalars = R"("id":3,"name":null,"kind":"spending","position":2)"}.edit(),
         "ожидался текст"},
        // A key differing only in case is skipped; `id` is then missing.
        {CategoryJson{.scalars = R"("ID":3,"name":"Кафе","kind":"spending","position":2)"}.edit(),
         "нет поля id"},
        {restore(R"([3,"Кафе","spending",2,[],[],[]])"),
         "элементов в списке: 7, ожидалось 8"},
        {restore(R"([3,"Кафе","spending",2,[],[],[],[],null])"), "элементов в списке: 9, ожидалось 8"},
    });
    // The upper limit for position, read through the whole nesting; the table above refuses the
    // number one higher. std::get throws if another variant was read, so the test cannot go on
    // with a wrong one.
    EXPECT_EQ(
        std::get<edit::RestoreCategory>(
            read(CategoryJson{.scalars = R"("id":3,"name":"Кафе","kind":"spending","position":9223372036854775807)"}
                     .edit())
                .value)
            .category.position,
        INT64_MAX);
}

// One category written in four ways must give the same edit: objects, lists, and mixtures of the
// two at different depths. Each level chooses its form for itself.
TEST(EditDecodeDeletedCategory, ObjectAndArrayFormsReadAlike) {
    // The kind has a capital letter on purpose of the comparison: it has to come back as written,
    // since decoding neither checks nor lowers it.
    DeletedCategory expected{3,
                             "Кафе",
                             "Spending",
                             2,
                             {{1, "mcc:5812"}, {4, "re:кофе"}},
                             {{"t-bank/1", "ab12"}},
                             {7, 9},
                             {ProposalRow{5, "2025-03-01", "re:кофе", std::nullopt, std::nullopt, "", "new"}}};
    const Edit edit{edit::RestoreCategory{expected}};
    // Covers the leniency inside a nested record: the unknown code is skipped, the second name
    // wins over "Старое", and fp may stand before account.
    EXPECT_EQ(read(restore(R"({"code":"x","name":"Старое","id":3,"name":"Кафе","kind":"Spending","position":2,)"
                           R"("rules":[[1,"mcc:5812"],[4,"re:кофе"]],"ops":[{"fp":"ab12","account":"t-bank/1"}],)"
                           R"("parties":[7,9],"proposals":[)" +
                           kProposal + "]}")),
              edit);
    // ProposalRow without pattern, account and fp reads them as none.
    EXPECT_EQ(
        read(restore(R"({"id":3,"name":"Кафе","kind":"Spending","position":2,)"
                     R"("rules":[[1,"mcc:5812"],[4,"re:кофе"]],"ops":[["t-bank/1","ab12"]],"parties":[7,9],)"
                     R"("proposals":[{"id":5,"created":"2025-03-01","pattern":"re:кофе","note":"","status":"new"}]})")),
        edit);
    // The edit is an object here while its category and all within it are lists, so the eight
    // fields of the category are told apart by position alone.
    EXPECT_EQ(read(restore(R"([3,"Кафе","Spending",2,[[1,"mcc:5812"],[4,"re:кофе"]],[["t-bank/1","ab12"]],[7,9],)"
                           R"([[5,"2025-03-01","re:кофе",null,null,"","new"]]])")),
              edit);
    // Lists all the way down. The four closing brackets end the proposal, the list of proposals,
    // the category and the edit.
    EXPECT_EQ(read(R"(["restore_category",[3,"Кафе","Spending",2,[[1,"mcc:5812"],[4,"re:кофе"]],)"
                   R"([["t-bank/1","ab12"]],[7,9],[[5,"2025-03-01","re:кофе",null,null,"","new"]]]])"),
              edit);
    // Here pattern is left out too, so all three optional fields of the proposal are missing at
    // once.
    auto no_pattern = read(restore(R"({"id":1,"name":"a","kind":"b","position":0,"rules":[],"ops":[],"parties":[],)"
                                   R"("proposals":[{"id":5,"created":"2025-03-01","note":"n","status":"new"}]})"));
    // at(0) throws on an empty list where an index would be undefined behaviour, so a lost
    // proposal shows up as a failed test.
    EXPECT_EQ(std::get<edit::RestoreCategory>(no_pattern.value).category.proposals.at(0),
              (ProposalRow{5, "2025-03-01", std::nullopt, std::nullopt, std::nullopt, "n", "new"}));
}

}  // namespace
}  // namespace korvelin::records
