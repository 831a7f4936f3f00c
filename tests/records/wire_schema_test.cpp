// The interface's wire types follow the records: a record changed in C++ and not
// regenerated makes the generated text part from the checked-in one at that field.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "records/fields.hpp"
#include "tools/wire_schema_text.hpp"

namespace korvelin::records {
namespace {

// Empty types that fill the last two template parameters of wire::generate, which these tests have
// no use for.
struct NoArgs {};
struct Null {};

enum class Shade { light, dark };
// Any value other than dark gives "light". The walk in wire::enum_texts relies on such a fallback:
// the number after dark repeats "light", and that ends the list.
std::string_view json_name(Shade shade) { return shade == Shade::dark ? "dark" : "light"; }

// The record as checked in, and the same record after one change each.
struct Planted {
    std::string amount;
    std::optional<std::string> on;
    Shade shade = Shade::light;
    static constexpr std::string_view record_name = "Planted";
    // The kind of field decides the printed type, not the C++ type alone: both amount and on hold
    // text, yet they print as Money and Day. The optional adds "| null".
    static constexpr auto fields() {
        return std::tuple{money_field("amount", &Planted::amount), day_field("on", &Planted::on),
                          field("shade", &Planted::shade)};
    }
};

// The C++ member keeps its name and the key alone changes, to "sum", since the printed name comes
// from fields(). Like the variants below it keeps the record_name Planted, so the two texts differ
// at the field and not at the interface's name.
struct Renamed {
    std::string amount;
    std::optional<std::string> on;
    Shade shade = Shade::light;
    static constexpr std::string_view record_name = "Planted";
    static constexpr auto fields() {
        return std::tuple{money_field("sum", &Renamed::amount), day_field("on", &Renamed::on),
                          field("shade", &Renamed::shade)};
    }
};

// An integer member has to use the plain field and prints as number.
struct Retyped {
    std::int64_t amount = 0;
    std::optional<std::string> on;
    Shade shade = Shade::light;
    static constexpr std::string_view record_name = "Planted";
    static constexpr auto fields() {
        return std::tuple{field("amount", &Retyped::amount), day_field("on", &Retyped::on),
                          field("shade", &Retyped::shade)};
    }
};

// The C++ type is the same text as in Planted; dropping the money mark alone turns Money into
// string.
struct Unmarked {
    std::string amount;
    std::optional<std::string> on;
    Shade shade = Shade::light;
    static constexpr std::string_view record_name = "Planted";
    static constexpr auto fields() {
        return std::tuple{field("amount", &Unmarked::amount), day_field("on", &Unmarked::on),
                          field("shade", &Unmarked::shade)};
    }
};

// An omittable member prints as "on?: Day": the key may be missing, but it is not null when
// present. Compare "on: Day | null" in Planted, where the key is there either way.
struct Omitted {
    std::string amount;
    std::optional<std::string> on;
    Shade shade = Shade::light;
    static constexpr std::string_view record_name = "Planted";
    static constexpr auto fields() {
        return std::tuple{money_field("amount", &Omitted::amount), omittable("on", &Omitted::on, TextKind::day),
                          field("shade", &Omitted::shade)};
    }
};

// The new field stands last, so the lines before it agree and the first difference falls on the
// closing brace of the checked-in text.
struct Added {
    std::string amount;
    std::optional<std::string> on;
    Shade shade = Shade::light;
    bool extra = false;
    static constexpr std::string_view record_name = "Planted";
    static constexpr auto fields() {
        return std::tuple{money_field("amount", &Added::amount), day_field("on", &Added::on),
                          field("shade", &Added::shade), field("extra", &Added::extra)};
    }
};

// The arguments a planted command reads: an optional key may be left out.
struct PlantedArgs {
    std::optional<std::string> from;
    // The same day_field prints differently here than in a record: as an argument it becomes
    // "from?: Day | null", so a caller may leave the key out or send null.
    static constexpr auto fields() { return std::tuple{day_field("from", &PlantedArgs::from)}; }
};

// One command of the table, with its name, arguments and answer. The answer is a list so that the
// printed command also shows the array form, Planted[].
template <class Record>
struct Row {
    static constexpr std::string_view name = "planted";
    using Args = PlantedArgs;
    using Answer = std::vector<Record>;
};

// Generates the texts for a table of this one command. The record is reached through the command's
// answer; the callback registers nothing further.
template <class Record>
wire::Texts texts_of() {
    return wire::generate<std::tuple<Row<Record>>, std::tuple<>, NoArgs, Null>([](wire::Schema&) {});
}

TEST(WireSchema, PrintsTheRecordAndTheCommandFromTheFields) {
    const wire::Texts texts = texts_of<Planted>();
    // Checked first, because a refused schema reports through error and the searches below would
    // then fail with less to go on.
    EXPECT_EQ(texts.error, "");
    EXPECT_NE(texts.records.find("export type Shade = 'light' | 'dark';\n"), std::string::npos) << texts.records;
    EXPECT_NE(texts.records.find("export interface Planted {\n"
                                 "  amount: Money;\n"
                                 "  on: Day | null;\n"
                                 "  shade: Shade;\n"
                                 "}\n"),
              std::string::npos)
        << texts.records;
    EXPECT_NE(texts.commands.find("  planted: { args: { from?: Day | null }; answer: Planted[] };\n"), std::string::npos)
        << texts.commands;
    // Generating twice must give equal text, otherwise the comparison with the checked-in one
    // would report changes nobody made.
    EXPECT_EQ(wire::first_difference(texts.records, texts_of<Planted>().records), std::nullopt);
}

// Each change of the C++ record, left unregenerated, is reported at its field's line.
TEST(WireSchema, AChangedRecordPartsFromTheCheckedInTextAtItsField) {
    const std::string checked_in = texts_of<Planted>().records;
    // was and now hold the differing lines without their indent. For "field added" the old line is
    // the brace that closes the interface, as the new field pushes it down.
    const struct {
        std::string name;
        std::string generated;
        std::string_view was;
        std::string_view now;
    } cases[] = {
        {"renamed", texts_of<Renamed>().records, "amount: Money;", "sum: Money;"},
        {"retyped", texts_of<Retyped>().records, "amount: Money;", "amount: number;"},
        {"money mark dropped", texts_of<Unmarked>().records, "amount: Money;", "amount: string;"},
        {"made omittable", texts_of<Omitted>().records, "on: Day | null;", "on?: Day;"},
        {"field added", texts_of<Added>().records, "}", "extra: boolean;"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> difference = wire::first_difference(checked_in, c.generated);
        ASSERT_TRUE(difference) << c.name;
        // Fields are indented by two spaces and the closing brace is not, so the indent is added
        // for fields alone.
        EXPECT_NE(difference->find(std::string("checked in: ") + (c.was == "}" ? "}" : "  " + std::string(c.was))),
                  std::string::npos)
            << c.name << ": " << *difference;
        // The label is followed by two spaces and the line's own indent adds two more, which makes
        // four before the text.
        EXPECT_NE(difference->find(std::string("generated:    ") + std::string(c.now)), std::string::npos)
            << c.name << ": " << *difference;
    }
}

// Two records under one name cannot both be printed.
TEST(WireSchema, RefusesTwoShapesUnderOneName) {
    using Both = std::tuple<Row<Planted>, Row<Renamed>>;
    // Planted and Renamed share a record_name but differ in their first key, so one interface
    // cannot describe both, and the generator reports an error instead of choosing one.
    const wire::Texts texts = wire::generate<Both, std::tuple<>, NoArgs, Null>([](wire::Schema&) {});
    EXPECT_NE(texts.error.find("two shapes named Planted"), std::string::npos) << texts.error;
}

TEST(WireSchema, FirstDifferenceNamesTheLineAndAShorterFile) {
    EXPECT_EQ(wire::first_difference("a\nb\n", "a\nb\n"), std::nullopt);
    EXPECT_EQ(wire::first_difference("a\nb\n", "a\nc\n"), "line 2:\n  checked in: b\n  generated:  c");
    // The shorter text has no second line, so the report shows it as empty; the lines are counted
    // from 1.
    EXPECT_EQ(wire::first_difference("a\n", "a\nb\n"), "line 2:\n  checked in: \n  generated:  b");
    // Both lines read "a" and differ just in the final line break. That still counts as a
    // difference, although the two printed lines look the same.
    EXPECT_EQ(wire::first_difference("a", "a\n"), "line 1:\n  checked in: a\n  generated:  a");
}

TEST(WireSchema, EnumTextsEndAtTheFirstRepeatedText) {
    // The values are tried from light upwards: light, dark, then a number without an enumerator,
    // which gives "light" again and stops the walk with two texts. An enum whose function gave new
    // text for unknown numbers would not stop there.
    EXPECT_EQ(wire::enum_texts<Shade>([](Shade s) { return json_name(s); }), (std::vector<std::string>{"light", "dark"}));
}

}  // namespace
}  // namespace korvelin::records
