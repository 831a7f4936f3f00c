// The reading commands' answers on the large seeded world, recorded as digests: any
// change in how the book or the views are computed must leave every byte of them as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/app.hpp"
#include "recorded_answers.hpp"
#include "state/app_state.hpp"
#include "support/db_builder.hpp"
#include "support/seeded_world.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::Recorded;

// The overview and analytics commands take these two dates at the top level of their arguments;
// the operations command takes them inside "query", which the next helper adds.
json period(const char* start, const char* end) { return {{"start", start}, {"end", end}}; }
json query(json q) { return {{"query", std::move(q)}}; }

// The world runs from 2024-01-01 through 2028-12-31; "today" is two days after.
const std::vector<Recorded>& recorded() {
    // Each row is one call with its recorded answer. The text after the arguments is part of what
    // tells rows apart: completeness and directory are asked twice with equal arguments, and their
    // digests differ. The ranges are varied on purpose: single months, the whole world, periods
    // that begin and end in mid-month, and one from 2020 to 2029 that reaches past the world on
    // both sides. When an answer is meant to change, its row has to be recorded anew.
    static const std::vector<Recorded> answers = {
        // A month's overview answers its period only: the statements that reach into it and
        // the month's hand-entered balances that disagree, the others counted.
        {"overview", period("2028-11-01", "2028-11-30"), "0", 13211,
         "068c72bd6c13e5306f862732038012191e03385295533e968f7d4bcb68989fc8"},
        {"overview", period("2026-03-01", "2026-03-31"), "1", 12537,
         "f19efa502618b01b70a5a72ab125e85b7fd427e815f9000ef44361d4b080f92e"},
        {"overview", period("2024-01-01", "2028-12-31"), "0", 149823,
         "70a152f70d42376bd25fda8b56c87844f73ebdeef34aabff1d2d2bf6201121c6"},
        {"analytics", period("2028-11-01", "2028-11-30"), "0", 25946,
         "6c765f1f37db2a9b48db05733886c9bcf7468b82448919365e66ea060caa0fca"},
        {"analytics", period("2027-12-01", "2028-11-30"), "0", 63675,
         "f31f3943d98e8f84ec827ad53621d64434b0f7187415c75705189ad773d4e7e1"},
        {"analytics", period("2027-12-15", "2028-11-10"), "1", 60304,
         "f75369538d60a4ee56c8448da1abdd668b0523307f2f7de7a5f4ea4d78fd6be0"},
        {"analytics", period("2020-01-01", "2029-01-02"), "0", 113841,
         "3f85de8232b6e79ddc4c71c9b5e3079e439ee8fa0b7e0a87e53d716b2adc0a74"},
        {"completeness", json::object(), "0", 89489,
         "584aceef1531bd55f3653a7b76f1e126ba5104b576ea56c72815b3cc79360e89"},
        {"completeness", json::object(), "1", 77165,
         "3cc47620676051e043e87dced3338c2d0176c5331091196a085dc4b0c3ad1504"},
        {"operations", query(period("2028-11-01", "2028-11-30")), "0", 318611,
         "da807ec667eff1be7e43b876a771e0c71e953e1d089acbd8be71fa0eb4b5885b"},
        {"operations", query({{"start", "2024-01-01"}, {"end", "2028-12-31"}, {"limit", 100000}}), "0", 31801934,
         "7e270f644b4f58f9263fe34f071f80cd04b5133fd4e524994666a55858cab6ea"},
        {"operations", query({{"start", "2024-01-01"}, {"end", "2028-12-31"}, {"group", "без пары"}}), "1", 342982,
         "785e652651f2958038bd675ecf646a679af1fdb551f51da4b8287b5a3158725d"},
        {"operations", query({{"start", "2026-01-01"}, {"end", "2026-12-31"}, {"text", "магазин 3"}}), "0", 254640,
         "82a35dcc4f924d26eacbb804fc7d6415fa6ae3de96318356f23551ad264be021"},
        {"operations", query({{"start", "2025-01-01"}, {"end", "2025-06-30"}, {"account", "alfa/schet-2"}}), "0", 322693,
         "1d2a20b9c740f68e1748769b9a789479610845dd500cfcfc1a64c7fac2cee0cd"},
        // Over all dates, where the feed is kept with the book.
        {"operations", query({{"start", "2024-01-01"}, {"end", "2028-12-31"}, {"text", "перевод"}}), "0", 356261,
         "75164e5910068e1b15b974cf1270defc5d986fd7ebacb6786570b1d8d5bf598d"},
        {"operations", query({{"start", "2024-01-01"}, {"end", "2028-12-31"}, {"text", "shop1"}, {"limit", 100}}), "0",
         63773, "ed865fe52fa08487ca63f46ae99271c7c8c0299949462f72a0b23239b4d1ec1a"},
        {"operations", query({{"start", "2024-01-01"}, {"end", "2028-12-31"}, {"account", "alfa/schet-2"}, {"limit", 300}}),
         "0", 194356, "b4c8ea13900ae04f1e7bfe7f4efad1ed741cfeca37d829433f232920269ce7c8"},
        {"operations", query({{"start", "2020-01-01"}, {"end", "2029-01-02"}, {"category", "Супермаркеты"}, {"limit", 300}}),
         "0", 193229, "55197b2ffeb193bd98459c6afb2fcaa5b61f192f9299a959f4471b2e11437f68"},
        {"history", {{"account", "alfa/schet-2"}, {"from", "2024-01-01"}, {"to", "2028-12-31"}}, "0", 107550,
         "b62794cab4a1b601f191b75a27c98cf024e816c4387e5f5dab35f57e6db68886"},
        {"snapshots",
         {{"account", "alfa/schet-2"}},
         "0",
         7441,
         "cc8ef1ad247861d985016efa273cb92e0b5636a27a31466476f9f94310331011"},
        {"directory", json::object(), "0", 70596, "fc8ba0c875722f008de9075bdc09651e7080064b11bbb6fb299c775fee598962"},
        {"directory", json::object(), "1", 69805, "f826ed3e00717f0a17797f75988c50ba8431e239a6cdecef9d1e3c002d603b59"},
    };
    // The list is a function's static, built on the first call and alive until the program ends,
    // so the reference stays valid for the caller.
    return answers;
}

// The digests can repeat only if everything the answers depend on is fixed, so the test pins the
// world, the import times and today's date before it asks anything.
TEST(LargeWorldAnswers, ReadingCommandsAnswerByteForByteAsRecorded) {
    testing::TempDir data;
    testing::build_world(data.path(), testing::kLargeWorld);
    {
        // The world stamps its statements with the time it was written.
        auto db = testing::open_plain(data.path() / "data" / "korvelin.db");
        // Without one fixed time, the answers that carry it would differ from run to run and no
        // digest could match. The update is made before the state below exists, so the book is
        // read with the fixed time already in place, and the inner block closes this connection
        // first.
        testing::exec_sql(db, "UPDATE statement SET imported_at = '2029-01-01T10:00:00'");
    }
    // Today is given rather than taken from the clock, so an answer that depends on the current
    // day stays the same whenever the test is run.
    const context::Context ctx = testing::test_context(data.path(), day::from_ymd(2029, 1, 2));
    // One state serves all the recorded calls, so later rows are answered from what earlier ones
    // left kept. This also checks that the kept data gives the same bytes.
    state::AppState state{ctx.data.database, ctx.opener};
    commands::App app{.context = ctx, .state = state, .emit = {}};
    testing::expect_as_recorded(app, recorded());
    // All the calls together load the book once. A second load would mean that a reading command
    // had made the kept book be dropped, which the digests alone would not show.
    EXPECT_EQ(state.book_loads(), 1);
}

}  // namespace
}  // namespace korvelin
