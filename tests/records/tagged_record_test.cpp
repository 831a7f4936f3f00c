// Tagged records (`op`, `kind`) through a small record of the same shape as the edits.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/read_args.hpp"
#include "records/write.hpp"

namespace korvelin::records {
namespace {

// The tag is the text that selects this type in the variant. fields() gives the order in which the
// members are written and the positions they take in the array form, so moving an entry changes
// both.
struct RenameParty {
    static constexpr std::string_view record_name = "RenameParty";
    static constexpr std::string_view tag = "rename_party";
    std::int64_t id = 0;
    std::string name;
    static constexpr auto fields() { return std::tuple{field("id", &RenameParty::id), field("name", &RenameParty::name)}; }
    friend bool operator==(const RenameParty&, const RenameParty&) = default;
};

struct RemoveAlias {
    static constexpr std::string_view record_name = "RemoveAlias";
    static constexpr std::string_view tag = "remove_alias";
    std::int64_t id = 0;
    static constexpr auto fields() { return std::tuple{field("id", &RemoveAlias::id)}; }
    friend bool operator==(const RemoveAlias&, const RemoveAlias&) = default;
};

// Has no tag because it is nested as a plain record: its array form starts straight with the
// pattern, as in ["^кофе",null].
struct Rule {
    static constexpr std::string_view record_name = "Rule";
    std::string pattern;
    std::optional<std::int64_t> priority;
    static constexpr auto fields() { return std::tuple{field("pattern", &Rule::pattern), field("priority", &Rule::priority)}; }
    friend bool operator==(const Rule&, const Rule&) = default;
};

// Covers an optional member and a list of nested records behind a tag, where the nested reader's
// refusals must pass through the tagged one.
struct RestoreRules {
    static constexpr std::string_view record_name = "RestoreRules";
    static constexpr std::string_view tag = "restore_rules";
    std::int64_t category = 0;
    std::optional<std::string> note;
    std::vector<Rule> rules;
    static constexpr auto fields() {
        return std::tuple{field("category", &RestoreRules::category), field("note", &RestoreRules::note),
                          field("rules", &RestoreRules::rules)};
    }
    friend bool operator==(const RestoreRules&, const RestoreRules&) = default;
};

// Has no fields() of its own: tag_key names the key that holds the tag, and the alternative held
// in the variant supplies the rest. The order of the alternatives is also the order in which the
// refusal of an unknown tag lists them.
struct Change {
    static constexpr std::string_view record_name = "Edit";
    static constexpr std::string_view tag_key = "op";
    std::variant<RenameParty, RemoveAlias, RestoreRules> value;
    friend bool operator==(const Change&, const Change&) = default;
};

struct ChangeArgs {
    Change edit;
    static constexpr auto fields() { return std::tuple{field("edit", &ChangeArgs::edit)}; }
};

// The edit is pasted in as raw JSON, so a case can be any value, such as 5 or null, and not just
// an object.
std::string failure(const std::string& edit) {
    auto r = read_args<ChangeArgs>("registry_edit", R"({"edit":)" + edit + "}");
    return r.ok() ? "ok" : r.error();
}

TEST(TaggedRecord, ReaderTexts) {
    // Refusals name the command and the argument before the reason. The cases hold the reason
    // alone, and this prefix is joined to it in the loop.
    const std::string frame = "команда registry_edit: аргумент edit — ";
    struct Case {
        std::string edit;
        std::string expected;
    } cases[] = {
        {"5", "ожидался объект"},
        {"null", "ожидался объект"},
        {R"({"id":1,"name":"x"})", "нет поля op"},
        {R"({"op":5,"id":1})", "поле op: ожидался текст"},
        {R"({"op":"Rename_Party","id":1})",
         "поле op: неизвестное значение «Rename_Party», ожидалось одно из: rename_party, remove_alias, restore_rules"},
        {R"({"op":"rename_party","id":1})", "нет поля name"},
        // Fields of the variant are visited in key order: `id` before `name`.
        {R"({"op":"rename_party","name":1,"id":"x"})", "ожидалось число"},
        {R"({"op":"restore_rules","category":1,"rules":[{"priority":2}]})", "нет поля pattern"},
        {"[]", "нет поля op"},
        {R"([1,2])", "поле op: ожидался текст"},
        {R"(["rename_party",1])", "элементов в списке: 1, ожидалось 2"},
        {R"(["remove_alias",1,2])", "элементов в списке: 2, ожидалось 1"},
        // Inside a tagged record, a nested record's surplus elements use the same text.
        {R"(["restore_rules",1,null,[["a",1,2]]])", "элементов в списке: 3, ожидалось 2"},
        {R"(["restore_rules",1,null,[["a"]]])", "элементов в списке: 1, ожидалось 2"},
    };
    // Tags are compared with case, so Rename_Party is unknown. In the array form the tag is not
    // counted: ["remove_alias",1,2] has 2 elements where 1 was expected. An empty array has no tag
    // at all and gives the same text as an object without op.
    for (const auto& c : cases) EXPECT_EQ(failure(c.edit), frame + c.expected) << c.edit;
}

TEST(TaggedRecord, ReadsObjectAndArrayFormsIgnoringUnknownKeys) {
    // op stands second and name comes before id, so neither the tag nor the fields may depend on
    // their place in an object; x is unknown and skipped.
    auto object = read_args<ChangeArgs>("registry_edit", R"({"edit":{"name":"Кафе","op":"rename_party","id":7,"x":[1]}})");
    ASSERT_TRUE(object.ok()) << object.error();
    EXPECT_EQ(object->edit, (Change{RenameParty{7, "Кафе"}}));

    // The tag comes first, then category, note and rules in the order of fields(). A null must
    // still hold the place of an absent note or priority, because a shorter array is refused.
    auto array = read_args<ChangeArgs>("registry_edit", R"({"edit":["restore_rules",3,null,[["^кофе",null]]]})");
    ASSERT_TRUE(array.ok()) << array.error();
    EXPECT_EQ(array->edit, (Change{RestoreRules{3, std::nullopt, {Rule{"^кофе", std::nullopt}}}}));
}

TEST(TaggedRecord, WriterPutsTheTagFirstAndReadsBackEqual) {
    // Between them the edits hold each alternative, quotes to be escaped, a negative id, and a
    // priority both present and absent.
    const Change edits[] = {
        Change{RenameParty{7, "Кафе \"У дома\""}},
        Change{RemoveAlias{-1}},
        Change{RestoreRules{3, std::nullopt, {Rule{"^кофе", 2}, Rule{"чай", std::nullopt}}}},
    };
    EXPECT_EQ(to_json(edits[0]), R"({"op":"rename_party","id":7,"name":"Кафе \"У дома\""})");
    // Absent optionals are written as null and not left out, both in the edit and in the nested
    // rule.
    EXPECT_EQ(to_json(edits[2]),
              R"({"op":"restore_rules","category":3,"note":null,"rules":[{"pattern":"^кофе","priority":2},)"
              R"({"pattern":"чай","priority":null}]})");
    // Reading back what was written ties the two directions together. Equality of the variant also
    // compares which alternative is held, so a tag that led to the wrong type would fail here.
    for (const auto& edit : edits) {
        auto back = read_args<ChangeArgs>("registry_edit", R"({"edit":)" + to_json(edit) + "}");
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back->edit, edit) << to_json(edit);
    }
}

}  // namespace
}  // namespace korvelin::records
