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
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "fmt/day.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/seeded_world.hpp"
#include "process_pairs.hpp"

namespace korvelin {
namespace {

using bench::alternate_pairs;
using bench::self_path;
using bench::timed;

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
    alternate_pairs(state, stand, scanned,
                    {"stand_ms", "scan_ms", "x_scan", "stand_cpu_ms", "scan_cpu_ms", "x_scan_cpu"});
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
