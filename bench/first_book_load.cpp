// The first book load in a fresh process: the stand started anew for each repetition
// answering one `operations` of the world's last month, against this program started
// anew in its scan mode, which opens the same file and reads every column of every
// operation. The two run in alternating pairs, each pair meeting the same load of the
// machine; the figures are the medians of the per-pair ratios, of the wall clock and of
// the processes' processor time (every thread, user and system).
//
//   bench_first_book_load                 the pairs at 60 and 120 months
//   bench_first_book_load --scan DB       the scan alone (the child)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "fmt/day.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/run_program.hpp"
#include "support/seeded_world.hpp"
#include "timing.hpp"

namespace korvelin {
namespace {

using bench::median;
using bench::self_path;

// Every column of every operation, read as the book reads them; the count of cells read
// and their text bytes go out so nothing is skipped.
int scan(const char* path) {
    auto db = store::schema::open(path);
    if (!db) {
        std::fprintf(stderr, "scan: %s\n", db.error().c_str());
        return 1;
    }
    auto stmt = db->prepare("SELECT * FROM operation");
    if (!stmt) {
        std::fprintf(stderr, "scan: %s\n", stmt.error().c_str());
        return 1;
    }
    const int columns = stmt->column_count();
    long long cells = 0;
    long long bytes = 0;
    for (;;) {
        auto more = stmt->step();
        if (!more || !*more) break;
        for (int c = 0; c < columns; ++c) {
            const auto cell = stmt->cell(c);
            bytes += static_cast<long long>(cell.text.size()) + (cell.integer & 1);
            ++cells;
        }
    }
    std::printf("%lld %lld\n", cells, bytes);
    return 0;
}

struct Run {
    double wall_ms = 0;
    double cpu_ms = 0;
};

// Processor time of the children waited for so far, every thread, user and system.
double children_cpu_ms() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    double ms = 0;
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
        ms += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    return ms;
}

Run timed(const std::string& program, const std::vector<std::string>& environment, const std::string& input,
          const std::vector<std::string>& arguments, const char* expect, benchmark::State& state) {
    const double cpu_before = children_cpu_ms();
    const auto started = std::chrono::steady_clock::now();
    testing::Finished finished = testing::run_program(program, environment, input, arguments);
    const auto ended = std::chrono::steady_clock::now();
    if (finished.exit_code != 0 || finished.standard_output.find(expect) == std::string::npos)
        state.SkipWithError((program + ": " + finished.standard_error + finished.standard_output.substr(0, 200)).c_str());
    return Run{std::chrono::duration<double, std::milli>(ended - started).count(), children_cpu_ms() - cpu_before};
}

void BM_FirstBookLoad(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const std::filesystem::path& db = testing::large_world_db(months);
    const std::string data_dir = db.parent_path().parent_path().string();
    std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});
    environment.push_back("KORVELIN_DATA=" + data_dir);
    // The world's last month: it starts in January 2024.
    const Day last = day::add_months_clamped(day::from_ymd(2024, 1, 1), months - 1);
    const std::string call = R"({"id":1,"cmd":"operations","args":{"query":{"start":")" + fmt::day_text(last) +
                             R"(","end":")" + fmt::day_text(day::month_end(last)) + R"(","limit":50}}})" + "\n";
    const std::string self = self_path();
    auto stand = [&] { return timed(KORVELIN_STAND, environment, call, {}, "\"ok\"", state); };
    auto scanned = [&] { return timed(self, environment, "", {"--scan", db.string()}, " ", state); };
    // Untimed: the stand's first start prepares the database; both warm the file's pages.
    stand();
    scanned();
    std::vector<double> wall_ratios, cpu_ratios, stand_wall, scan_wall, stand_cpu, scan_cpu;
    int pair = 0;
    for (auto _ : state) {
        // Alternating which goes first, so neither always meets the other's wake.
        Run s, l;
        if (pair++ % 2 == 0) {
            s = scanned();
            l = stand();
        } else {
            l = stand();
            s = scanned();
        }
        wall_ratios.push_back(l.wall_ms / s.wall_ms);
        cpu_ratios.push_back(l.cpu_ms / s.cpu_ms);
        stand_wall.push_back(l.wall_ms);
        scan_wall.push_back(s.wall_ms);
        stand_cpu.push_back(l.cpu_ms);
        scan_cpu.push_back(s.cpu_ms);
    }
    state.counters["stand_ms"] = median(stand_wall);
    state.counters["scan_ms"] = median(scan_wall);
    state.counters["x_scan"] = median(wall_ratios);
    state.counters["stand_cpu_ms"] = median(stand_cpu);
    state.counters["scan_cpu_ms"] = median(scan_cpu);
    state.counters["x_scan_cpu"] = median(cpu_ratios);
}

BENCHMARK(BM_FirstBookLoad)
    ->ArgName("months")
    ->Arg(60)
    ->Arg(120)
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvelin

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--scan") == 0) return korvelin::scan(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
