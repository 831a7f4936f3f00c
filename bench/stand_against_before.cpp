// This build's stand against the stand of an earlier build, each started anew for every
// repetition and answering one reading command of the world's last whole month: the
// operations feed, then the overview, on the large seeded world stretched to 120 months
// (about 100,000 operations). The two run in alternating pairs, each pair meeting the
// same load of the machine; `x` is the median of the pairs' ratios of wall time (this
// build over the earlier one), `x_cpu` of their processor time.
//
//   KORVELIN_STAND_BEFORE=/path/to/earlier/korvelin-stand bench_stand_against_before
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "notation/day.hpp"
#include "support/seeded_world.hpp"
#include "process_pairs.hpp"

namespace korvelin {
namespace {

using bench::alternate_pairs;
using bench::timed;

constexpr int kMonths = 120;

void against_before(benchmark::State& state, const char* command) {
    const char* before = std::getenv("KORVELIN_STAND_BEFORE");
    if (!before || !*before) {
        state.SkipWithError("KORVELIN_STAND_BEFORE names no earlier stand");
        return;
    }
    const std::filesystem::path& db = testing::large_world_db(kMonths);
    const std::string data = db.parent_path().parent_path().string();
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
    // An earlier stand may still take its folder from KORVELIN_DATA; this one takes --data.
    environment.push_back("KORVELIN_DATA=" + data);
    // The last whole month: the world starts in January 2024 and its last month is cut.
    const Day month = day::add_months_clamped(day::from_ymd(2024, 1, 1), kMonths - 2);
    const std::string period =
        R"("start":")" + notation::day_text(month) + R"(","end":")" + notation::day_text(day::month_end(month)) + R"(")";
    const std::string args = std::string(command) == "operations" ? R"({"query":{)" + period + R"(,"limit":500}})"
                                                                  : "{" + period + "}";
    const std::string call = R"({"id":1,"cmd":")" + std::string(command) + R"(","args":)" + args + "}\n";

    auto now = [&] { return timed(KORVELIN_STAND, environment, call, {"--data", data}, "\"ok\":", state); };
    auto then = [&] { return timed(before, environment, call, {}, "\"ok\":", state); };
    alternate_pairs(state, now, then, {"ms", "before_ms", "x", "cpu_ms", "before_cpu_ms", "x_cpu"});
}

void BM_OperationsOneMonth(benchmark::State& state) { against_before(state, "operations"); }
void BM_OverviewOneMonth(benchmark::State& state) { against_before(state, "overview"); }

BENCHMARK(BM_OperationsOneMonth)->Iterations(21)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OverviewOneMonth)->Iterations(21)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvelin
