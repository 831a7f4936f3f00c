// This build's stand against the stand of an earlier build, each started anew for every
// repetition and answering one reading command of the world's last whole month: the
// operations feed, then the overview, on the large seeded world stretched to 120 months
// (about 100,000 operations). The two run in alternating pairs, each pair meeting the
// same load of the machine; `x` is the median of the pairs' ratios of wall time (this
// build over the earlier one), `x_cpu` of their processor time.
//
//   KORVELIN_STAND_BEFORE=/path/to/earlier/korvelin-stand bench_stand_against_before
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "fmt/day.hpp"
#include "support/run_program.hpp"
#include "support/seeded_world.hpp"
#include "timing.hpp"

namespace korvelin {
namespace {

using bench::median;

constexpr int kMonths = 120;

struct Run {
    double wall_ms = 0;
    double cpu_ms = 0;
};

double children_cpu_ms() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    double ms = 0;
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
        ms += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    return ms;
}

Run timed(const std::string& program, const std::vector<std::string>& environment, const std::string& input,
          benchmark::State& state) {
    const double cpu_before = children_cpu_ms();
    const auto started = std::chrono::steady_clock::now();
    testing::Finished finished = testing::run_program(program, environment, input);
    const auto ended = std::chrono::steady_clock::now();
    if (finished.exit_code != 0 || finished.standard_output.find("\"ok\":") == std::string::npos)
        state.SkipWithError((program + ": " + finished.standard_error + finished.standard_output.substr(0, 200)).c_str());
    return Run{std::chrono::duration<double, std::milli>(ended - started).count(), children_cpu_ms() - cpu_before};
}

void against_before(benchmark::State& state, const char* command) {
    const char* before = std::getenv("KORVELIN_STAND_BEFORE");
    if (!before || !*before) {
        state.SkipWithError("KORVELIN_STAND_BEFORE names no earlier stand");
        return;
    }
    const std::filesystem::path& db = testing::large_world_db(kMonths);
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
    environment.push_back("KORVELIN_DATA=" + db.parent_path().parent_path().string());
    // The last whole month: the world starts in January 2024 and its last month is cut.
    const Day month = day::add_months_clamped(day::from_ymd(2024, 1, 1), kMonths - 2);
    const std::string period =
        R"("start":")" + fmt::day_text(month) + R"(","end":")" + fmt::day_text(day::month_end(month)) + R"(")";
    const std::string args = std::string(command) == "operations" ? R"({"query":{)" + period + R"(,"limit":500}})"
                                                                  : "{" + period + "}";
    const std::string call = R"({"id":1,"cmd":")" + std::string(command) + R"(","args":)" + args + "}\n";

    auto now = [&] { return timed(KORVELIN_STAND, environment, call, state); };
    auto then = [&] { return timed(before, environment, call, state); };
    // Untimed: the first start prepares the database; both warm the file's pages.
    now();
    then();
    std::vector<double> wall_ratios, cpu_ratios, now_wall, then_wall, now_cpu, then_cpu;
    int pair = 0;
    for (auto _ : state) {
        // Alternating which goes first, so neither always meets the other's wake.
        Run n, t;
        if (pair++ % 2 == 0) {
            t = then();
            n = now();
        } else {
            n = now();
            t = then();
        }
        wall_ratios.push_back(n.wall_ms / t.wall_ms);
        cpu_ratios.push_back(n.cpu_ms / t.cpu_ms);
        now_wall.push_back(n.wall_ms);
        then_wall.push_back(t.wall_ms);
        now_cpu.push_back(n.cpu_ms);
        then_cpu.push_back(t.cpu_ms);
    }
    state.counters["ms"] = median(now_wall);
    state.counters["before_ms"] = median(then_wall);
    state.counters["x"] = median(wall_ratios);
    state.counters["cpu_ms"] = median(now_cpu);
    state.counters["before_cpu_ms"] = median(then_cpu);
    state.counters["x_cpu"] = median(cpu_ratios);
}

void BM_OperationsOneMonth(benchmark::State& state) { against_before(state, "operations"); }
void BM_OverviewOneMonth(benchmark::State& state) { against_before(state, "overview"); }

BENCHMARK(BM_OperationsOneMonth)->Iterations(21)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OverviewOneMonth)->Iterations(21)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvelin
