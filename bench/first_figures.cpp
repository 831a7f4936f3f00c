// The start's first figures at two sizes in one run: a fresh stand on the large world
// stretched to 1,200 months (about a million operations) against one on 120 months
// (about 100,000), the two alternating, each until the month's overview and its latest
// eight operations (sent together, as the page sends them) are answered. Wall time runs
// from the stand's spawn to the second answer, processor time is the stand's (every
// thread) then; the figures are the medians of the pairs' ratios, 1M over 100k. Each
// call's own wall time from its send is printed beside, per start. Before the pairs,
// one start on each world builds its whole book, as the program's last run did, and
// keeps what the next start's first figures take of the whole history.
//
//   KORVELIN_WORLD_1M=/work/worlds/large1200 KORVELIN_WORLD_100K=/work/worlds/large120
//   build-bench/bench/bench_first_figures
// (the worlds are copied into temp folders; a world not named is made here).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/day.hpp"
#include "notation/day.hpp"
#include "process_pairs.hpp"
#include "scanned_world.hpp"
#include "stand_visit.hpp"
#include "support/running_program.hpp"

namespace korvelin {
namespace {

using bench::Run;
using bench::Visit;
using nlohmann::json;

// With KORVELIN_STAND_BEFORE naming an earlier build's stand, that stand is measured.
std::string stand_program() {
    const char* before = std::getenv("KORVELIN_STAND_BEFORE");
    return before && *before ? before : KORVELIN_STAND;
}

Run first_figures(const bench::ScannedWorld& w, int months, benchmark::State& state) {
    const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
    const std::string data = std::filesystem::path(w.db).parent_path().parent_path().string();
    const std::string month = notation::day_text(
        day::from_ymd(static_cast<int>(w.today.year()), static_cast<unsigned>(w.today.month()), 1));
    const std::string today = notation::day_text(w.today);
    const auto started = std::chrono::steady_clock::now();
    testing::RunningProgram stand(stand_program(), environment, {"--data", data, "--today", today});
    int next_id = 1;
    const Visit v = bench::visit(
        stand,
        {{"overview", "overview", {{"start", month}, {"end", today}}},
         {"latest", "operations", {{"query", {{"start", month}, {"end", today}, {"limit", 8}}}}}},
        next_id, state);
    const Run r{bench::ms_since(started), bench::process_cpu_ms(stand.pid())};
    stand.finish();
    std::printf("%5d months: %8.1f ms wall, %8.1f ms processor; overview %8.1f ms, latest %8.1f ms from the send\n",
                months, r.wall_ms, r.cpu_ms, v.wall_ms.contains("overview") ? v.wall_ms.at("overview") : -1.0,
                v.wall_ms.contains("latest") ? v.wall_ms.at("latest") : -1.0);
    return r;
}

// A start that builds the whole book once, as the program's last run on the database
// did: what it keeps beside the database is what the next start's first figures take.
void open_once(const bench::ScannedWorld& w, benchmark::State& state) {
    const std::filesystem::path kept(w.db + "-figures");
    std::filesystem::remove(kept);
    const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
    const std::string data = std::filesystem::path(w.db).parent_path().parent_path().string();
    testing::RunningProgram stand(stand_program(), environment, {"--data", data, "--today", notation::day_text(w.today)});
    int next_id = 1;
    (void)bench::visit(stand, {{"directory", "directory", json::object()}}, next_id, state);
    // An earlier build keeps nothing.
    if (stand_program() != KORVELIN_STAND) return;
    const auto started = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(kept) && std::chrono::steady_clock::now() - started < std::chrono::minutes(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stand.finish();
    if (!std::filesystem::exists(kept)) state.SkipWithError("no figures kept beside the database");
}

void BM_FirstFiguresAtTwoSizes(benchmark::State& state) {
    const bench::ScannedWorld& large = bench::scanned_world(1200);
    const bench::ScannedWorld& small = bench::scanned_world(120);
    open_once(large, state);
    open_once(small, state);
    std::printf("\nload average before: %s\n", bench::load_average().c_str());
    bench::alternate_pairs(
        state, [&] { return first_figures(large, 1200, state); }, [&] { return first_figures(small, 120, state); },
        {"m1_ms", "k100_ms", "x", "m1_cpu_ms", "k100_cpu_ms", "x_cpu"});
    std::printf("load average after: %s\n", bench::load_average().c_str());
}

BENCHMARK(BM_FirstFiguresAtTwoSizes)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvelin
