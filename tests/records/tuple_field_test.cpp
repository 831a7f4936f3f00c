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

struct PairArgs {
    std::pair<std::int64_t, std::string> rule;
    std::vector<std::tuple<std::string, bool, std::int32_t>> rows;
    static constexpr auto fields() {
        return std::tuple{field("rule", &PairArgs::rule), field("rows", &PairArgs::rows)};
    }
};

std::string failure(const std::string& call) {
    auto r = read_args<PairArgs>("test", call);
    return r.ok() ? "ok" : r.error();
}

TEST(TupleField, ReadsArraysOfExactlyItsElements) {
    auto r = read_args<PairArgs>("test", R"({"rule":[-4,"re:x"],"rows":[["a",true,3],["",false,-1]]})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->rule, (std::pair<std::int64_t, std::string>{-4, "re:x"}));
    EXPECT_EQ(r->rows, (std::vector<std::tuple<std::string, bool, std::int32_t>>{{"a", true, 3}, {"", false, -1}}));

    const std::string rule = "invalid args `rule` for command `test`: ";
    const std::string rows = "invalid args `rows` for command `test`: ";
    EXPECT_EQ(failure(R"({"rule":{"id":1,"pattern":"x"},"rows":[]})"),
              rule + "invalid type: map, expected a tuple of size 2");
    EXPECT_EQ(failure(R"({"rule":null,"rows":[]})"), rule + "invalid type: null, expected a tuple of size 2");
    EXPECT_EQ(failure(R"({"rule":[1],"rows":[]})"), rule + "invalid length 1, expected a tuple of size 2");
    EXPECT_EQ(failure(R"({"rule":["1"],"rows":[]})"), rule + "invalid type: string \"1\", expected i64");
    // A command argument with surplus elements uses the argument's own text.
    EXPECT_EQ(failure(R"({"rule":[1,"x",2],"rows":[]})"), rule + "invalid length 3, expected fewer elements in array");
    EXPECT_EQ(failure(R"({"rule":[1,"x"],"rows":[["a",true]]})"),
              rows + "invalid length 2, expected a tuple of size 3");
}

TEST(TupleField, WritesAnArray) {
    const PairArgs value{{7, "a\"b"}, {{"x", false, 0}}};
    EXPECT_EQ(to_json(value.rule), R"([7,"a\"b"])");
    EXPECT_EQ(to_json(value.rows), R"([["x",false,0]])");
    EXPECT_EQ(to_json(std::vector<std::pair<std::int64_t, std::string>>{}), "[]");
}

}  // namespace
}  // namespace korvelin::records
