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

struct Rule {
    static constexpr std::string_view record_name = "Rule";
    std::string pattern;
    std::optional<std::int64_t> priority;
    static constexpr auto fields() { return std::tuple{field("pattern", &Rule::pattern), field("priority", &Rule::priority)}; }
    friend bool operator==(const Rule&, const Rule&) = default;
};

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

std::string failure(const std::string& edit) {
    auto r = read_args<ChangeArgs>("registry_edit", R"({"edit":)" + edit + "}");
    return r.ok() ? "ok" : r.error();
}

TEST(TaggedRecord, ReaderTexts) {
    const std::string frame = "invalid args `edit` for command `registry_edit`: ";
    struct Case {
        std::string edit;
        std::string expected;
    } cases[] = {
        {"5", "invalid type: integer `5`, expected internally tagged enum Edit"},
        {"null", "invalid type: null, expected internally tagged enum Edit"},
        {R"({"id":1,"name":"x"})", "missing field `op`"},
        {R"({"op":5,"id":1})", "invalid type: integer `5`, expected variant identifier"},
        {R"({"op":"Rename_Party","id":1})",
         "unknown variant `Rename_Party`, expected one of `rename_party`, `remove_alias`, `restore_rules`"},
        {R"({"op":"rename_party","id":1})", "missing field `name`"},
        // Fields of the variant are visited in key order: `id` before `name`.
        {R"({"op":"rename_party","name":1,"id":"x"})", "invalid type: string \"x\", expected i64"},
        {R"({"op":"restore_rules","category":1,"rules":[{"priority":2}]})", "missing field `pattern`"},
        {"[]", "missing field `op`"},
        {R"([1,2])", "invalid type: integer `1`, expected variant identifier"},
        {R"(["rename_party",1])", "invalid length 1, expected struct variant Edit::RenameParty with 2 elements"},
        {R"(["remove_alias",1,2])", "invalid length 2, expected 1 element in sequence"},
        // Inside a tagged record, a nested record's surplus elements use the same text.
        {R"(["restore_rules",1,null,[["a",1,2]]])", "invalid length 3, expected 2 elements in sequence"},
        {R"(["restore_rules",1,null,[["a"]]])", "invalid length 1, expected struct Rule with 2 elements"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.edit), frame + c.expected) << c.edit;
}

TEST(TaggedRecord, ReadsObjectAndArrayFormsIgnoringUnknownKeys) {
    auto object = read_args<ChangeArgs>("registry_edit", R"({"edit":{"name":"Кафе","op":"rename_party","id":7,"x":[1]}})");
    ASSERT_TRUE(object.ok()) << object.error();
    EXPECT_EQ(object->edit, (Change{RenameParty{7, "Кафе"}}));

    auto array = read_args<ChangeArgs>("registry_edit", R"({"edit":["restore_rules",3,null,[["^кофе",null]]]})");
    ASSERT_TRUE(array.ok()) << array.error();
    EXPECT_EQ(array->edit, (Change{RestoreRules{3, std::nullopt, {Rule{"^кофе", std::nullopt}}}}));
}

TEST(TaggedRecord, WriterPutsTheTagFirstAndReadsBackEqual) {
    const Change edits[] = {
        Change{RenameParty{7, "Кафе \"У дома\""}},
        Change{RemoveAlias{-1}},
        Change{RestoreRules{3, std::nullopt, {Rule{"^кофе", 2}, Rule{"чай", std::nullopt}}}},
    };
    EXPECT_EQ(to_json(edits[0]), R"({"op":"rename_party","id":7,"name":"Кафе \"У дома\""})");
    EXPECT_EQ(to_json(edits[2]),
              R"({"op":"restore_rules","category":3,"note":null,"rules":[{"pattern":"^кофе","priority":2},)"
              R"({"pattern":"чай","priority":null}]})");
    for (const auto& edit : edits) {
        auto back = read_args<ChangeArgs>("registry_edit", R"({"edit":)" + to_json(edit) + "}");
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back->edit, edit) << to_json(edit);
    }
}

}  // namespace
}  // namespace korvelin::records
