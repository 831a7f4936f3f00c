// The reading commands' answers on the large seeded world, recorded as digests: any
// change in how the book or the views are computed must leave every byte of them as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/sha256.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "support/db_builder.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

struct Recorded {
    std::string cmd;
    json args;
    const char* anon;  // KORVELIN_ANON
    std::size_t size;  // bytes of the answer
    std::string sha256;
};

json period(const char* start, const char* end) { return {{"start", start}, {"end", end}}; }
json query(json q) { return {{"query", std::move(q)}}; }

// The world runs from 2024-01-01 through 2028-12-31; "today" is two days after.
const std::vector<Recorded>& recorded() {
    static const std::vector<Recorded> answers = {
        {"overview", period("2028-11-01", "2028-11-30"), "0", 93080,
         "e41f2cd2376c928fe58060da0bdb82f01850b58b4ee4a2583039638c7b9e6648"},
        {"overview", period("2026-03-01", "2026-03-31"), "1", 92382,
         "4522d8d5beb61c5f5e6f291b368bbfca261358f46d03f213336394480d5b1c2b"},
        {"overview", period("2024-01-01", "2028-12-31"), "0", 121925,
         "2f01d38469bbb555392d9f190ea343c9be922602c58b817815e72351ffec48dc"},
        {"analytics", period("2028-11-01", "2028-11-30"), "0", 25946,
         "d0fd1ea63ee6a16e6771c0f8472841aab9bf55d41e3f33a5a58d4145fafab901"},
        {"analytics", period("2027-12-01", "2028-11-30"), "0", 63675,
         "ca600bda65c694ab0f0ce7b7a8d3a3246f6e6133dc00f9801ae8fdb74c6d86d7"},
        {"analytics", period("2027-12-15", "2028-11-10"), "1", 60304,
         "40f5b6e50b7f73378cb9e12c9cd1dcd8c0bbcb0c88d9e8730b0a793167014580"},
        {"analytics", period("2020-01-01", "2029-01-02"), "0", 113839,
         "79d351ce5f77f5159627b3d5ffe145a52811b423a47f0a4cc36b183314646ced"},
        {"completeness", json::object(), "0", 89564,
         "5d276e8447e56b114473055eb920566dc6f84b61871a67ea3c82842e15a2b14f"},
        {"completeness", json::object(), "1", 77240,
         "7b7177b7d20be112d406b63926896210876d98dd9ecd0b8206e76f72d75d143d"},
        {"operations", query(period("2028-11-01", "2028-11-30")), "0", 297153,
         "ffe74193ae58b2b0a1e4e2fdeb78425fe992c341329d88b7f9b4fbeaf3eeef79"},
        {"operations", query({{"start", "2024-01-01"}, {"end", "2028-12-31"}, {"limit", 100000}}), "0", 29655871,
         "d5afacf14079a77644196ae3dbcd6274755c63255beb1675c1b61ccda02db4a6"},
        {"operations", query({{"start", "2024-01-01"}, {"end", "2028-12-31"}, {"group", "без пары"}}), "1", 318370,
         "b20170d251217848ef5604c1f64f4d21de2ae2477ce4d75e7eb34fd697596647"},
        {"operations", query({{"start", "2026-01-01"}, {"end", "2026-12-31"}, {"text", "магазин 3"}}), "0", 238157,
         "ef4c762d1ea450541a7fa34ec2d4f6242842d57b8bca83f4142f244ada5d9316"},
        {"operations", query({{"start", "2025-01-01"}, {"end", "2025-06-30"}, {"account", "alfa/schet-2"}}), "0", 301340,
         "deb4e78d923d6a2eaa1bc5f280c4c9e7fd6246075368d5773d03f94cc835c6ce"},
        {"history", {{"account", "alfa/schet-2"}, {"from", "2024-01-01"}, {"to", "2028-12-31"}}, "0", 107515,
         "ccb5f44ef439d3a8914f8d0f9bcc1e0c7347b6d3061422196cb0cc3e4fe6bc0b"},
        {"snapshots", {{"account", "alfa/schet-2"}}, "0", 7441,
         "cc8ef1ad247861d985016efa273cb92e0b5636a27a31466476f9f94310331011"},
    };
    return answers;
}

TEST(LargeWorldAnswers, ReadingCommandsAnswerByteForByteAsRecorded) {
    testing::TempDir data;
    testing::build_world(data.path(), testing::kLargeWorld);
    {
        // The world stamps its statements with the time it was written.
        auto db = testing::open_plain(data.path() / "data" / "korvelin.db");
        testing::exec_sql(db, "UPDATE statement SET imported_at = '2029-01-01T10:00:00'");
    }
    testing::ScopedEnv env("KORVELIN_DATA", data.path().c_str());
    clock::set_today_for_tests(day::from_ymd(2029, 1, 2));
    state::AppState state;
    const commands::App app{.state = &state, .emit = {}};
    for (const Recorded& r : recorded()) {
        testing::ScopedEnv anon("KORVELIN_ANON", r.anon);
        const std::string args = r.args.dump();
        SCOPED_TRACE(r.cmd + " " + args + " anon=" + r.anon);
        Result<std::string> answer = testing::call_command(app, r.cmd, args);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->size(), r.size);
        EXPECT_EQ(sha256::hex_of(*answer), r.sha256);
    }
    clock::set_today_for_tests(std::nullopt);
    EXPECT_EQ(state.book_loads(), 1);
}

}  // namespace
}  // namespace korvelin
