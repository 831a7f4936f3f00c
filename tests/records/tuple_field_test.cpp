// Pair and tuple fields: arrays of exactly their elements.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "records/read_args.hpp"
#include "records/write.hpp"

namespace korvelin::records {
namespace {

// One pair, and a list of triples with mixed types, so that refusals can be checked both directly
// in an argument and one level deeper.
struct PairArgs {
    std::pair<std::int64_t, std::string> rule;
    std::vector<std::tuple<std::string, bool, std::int32_t>> rows;
    static constexpr auto fields() {
        return std::tuple{field("rule", &PairArgs::rule), field("rows", &PairArgs::rows)};
    }
};

// Gives "ok" on success, so a call that is wrongly accepted shows up as a plain text mismatch.
std::string failure(const std::string& call) {
    auto r = read_args<PairArgs>("test", call);
    return r.ok() ? "ok" : r.error();
}

TEST(TupleField, ReadsArraysOfExactlyItsElements) {
    auto r = read_args<PairArgs>("test", R"({"rule":[-4,"re:x"],"rows":[["a",true,3],["",false,-1]]})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->rule, (std::pair<std::int64_t, std::string>{-4, "re:x"}));
    EXPECT_EQ(r->rows, (std::vector<std::tuple<std::string, bool, std::int32_t>>{{"a", true, 3}, {"", false, -1}}));

    const std::string rule = "команда test: аргумент rule — ";
    const std::string rows = "команда test: аргумент rows — ";
    // A pair has no key names, so even an object with two members is refused and the text asks for
    // a list of 2 elements.
    EXPECT_EQ(failure(R"({"rule":{"id":1,"pattern":"x"},"rows":[]})"),
              rule + "ожидался список из 2 элементов");
    EXPECT_EQ(failure(R"({"rule":null,"rows":[]})"), rule + "ожидался список из 2 элементов");
    EXPECT_EQ(failure(R"({"rule":[1],"rows":[]})"), rule + "элементов в списке: 1, ожидалось 2");
    // The length is right here and the element is wrong: "1" in quotes is not converted to a
    // number.
    EXPECT_EQ(failure(R"({"rule":["1"],"rows":[]})"), rule + "ожидалось число");
    // Surplus elements are counted as missing ones are.
    EXPECT_EQ(failure(R"({"rule":[1,"x",2],"rows":[]})"), rule + "элементов в списке: 3, ожидалось 2");
    // The fault lies in an inner row, yet the text names the argument rows and gives no row index.
    EXPECT_EQ(failure(R"({"rule":[1,"x"],"rows":[["a",true]]})"),
              rows + "элементов в списке: 2, ожидалось 3");
}

TEST(TupleField, WritesAnArray) {
    const PairArgs value{{7, "a\"b"}, {{"x", false, 0}}};
    EXPECT_EQ(to_json(value.rule), R"([7,"a\"b"])");
    EXPECT_EQ(to_json(value.rows), R"([["x",false,0]])");
    // The element type is spelled out because an empty list offers no element to deduce it from.
    EXPECT_EQ(to_json(std::vector<std::pair<std::int64_t, std::string>>{}), "[]");
}

}  // namespace
}  // namespace korvelin::records
