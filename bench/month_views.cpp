// Month views on ten times the history: the large seeded world stretched to 120 months
// (about 100,000 operations) against the same world stretched to 1,200 months (about a
// million). Each repetition starts a fresh stand on each world, in alternating pairs so
// that each pair meets the same load of the machine, and times on each, answer by
// answer: the first overview of the last whole month after the start, then that month's
// operations (limit 50) and its overview again and again on the warm book (the median
// of each), then the directory twice on the same unchanged book, the second call timed.
// The ratios are the medians of the pairs' ratios (million over hundred thousand), of
// wall time and of the stand's processor time (every thread, user and system). Beside
// them: the answers' sizes and the stands' peak memory. The overview answers its period
// only, so its answer does not grow with the history; the last benchmark times writing
// each world's overview answer.
//
// The worlds are copied into temp folders and never written. Made by `make-world large
// --months 120|1200 FOLDER`, named by KORVELIN_WORLD_100K and KORVELIN_WORLD_1M; a world
// not named is made here (the million in about a minute).
//
//   KORVELIN_WORLD_1M=/work/worlds/large-1200 KORVELIN_WORLD_100K=/work/worlds/large-120
//   build-bench/bench/bench_month_views
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/memory.hpp"
#include "notation/day.hpp"
#include "ledger/book.hpp"
#include "records/json.hpp"
#include "records/overview.hpp"
#include "store/query.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/must.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "named_world.hpp"
#include "process_pairs.hpp"
#include "view/overview.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::must;

constexpr int kWarmRounds = 7;
constexpr auto kGuard = std::chrono::minutes(10);

struct World {
    testing::TempDir dir;  // holds data/korvelin.db
    Day today;             // the day after the last operation
    Day start;             // the last whole month
    Day end;
};

// A copy of the named world, or of one made here with `months` of history.
World& world(const char* variable, int months) {
    static std::map<int, std::unique_ptr<World>> worlds;
    std::unique_ptr<World>& w = worlds[months];
    if (w) return *w;
    w = std::make_unique<World>();
    const fs::path db_path = bench::copy_world_database(variable, months, w->dir.path());
    store::Connection db = must(store::schema::open(db_path));
    const auto rows = must(store::query_rows<std::string>(db, "SELECT max(date) FROM operation"));
    const Day last = must(notation::parse_day(std::get<0>(rows.at(0))));
    const Day this_month = day::from_ymd(static_cast<int>(last.year()), static_cast<unsigned>(last.month()), 1);
    w->today = day::add_days(last, 1);
    w->start = day::add_months_clamped(this_month, -1);
    w->end = day::month_end(w->start);
    return *w;
}

// Processor time of every thread of `pid` so far, from the scheduler's own count.
double process_cpu_ms(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(tasks, ec)) {
        std::ifstream in(entry.path() / "schedstat");
        double on_cpu = 0;
        if (in >> on_cpu) ns += on_cpu;
    }
    return ns / 1e6;
}

// The same from the process's own count, which keeps the time of threads that ended
// (the book's build), in clock ticks.
double process_cpu_ms_with_ended(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which may hold spaces, from the state on.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks * 1e3 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Answer {
    bench::Run run;
    std::size_t bytes = 0;
};

// What one fresh stand measured on one world.
struct StandRun {
    bench::Run first_overview;
    bench::Run operations;  // medians over the warm rounds
    bench::Run overview;
    bench::Run directory_again;  // the second of two directory calls
    std::size_t operations_bytes = 0;
    std::size_t overview_bytes = 0;
    double peak_mb = 0;
    bool ok = false;
    std::string failure;  // what went wrong when not ok
};

std::optional<Answer> call(testing::RunningProgram& stand, int id, const std::string& cmd, const std::string& args) {
    const double cpu_before = process_cpu_ms(stand.pid());
    const auto started = std::chrono::steady_clock::now();
    if (!stand.send(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" + args + "}"))
        return std::nullopt;
    const std::string head = R"({"id":)" + std::to_string(id) + R"(,"ok":)";
    for (;;) {
        std::optional<std::string> line = stand.next_line(kGuard);
        if (!line) return std::nullopt;
        if (line->starts_with(R"({"event")")) continue;
        if (!line->starts_with(head)) return std::nullopt;
        const auto ended = std::chrono::steady_clock::now();
        return Answer{{std::chrono::duration<double, std::milli>(ended - started).count(),
                       process_cpu_ms(stand.pid()) - cpu_before},
                      line->size()};
    }
}

StandRun run_stand(const World& w) {
    StandRun out;
    const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
    const std::string period =
        R"("start":")" + notation::day_text(w.start) + R"(","end":")" + notation::day_text(w.end) + R"(")";
    const std::string overview_args = "{" + period + "}";
    const std::string operations_args = R"({"query":{)" + period + R"(,"limit":50}})";

    const auto started = std::chrono::steady_clock::now();
    testing::RunningProgram stand(KORVELIN_STAND, environment,
                                  {"--data", w.dir.path().string(), "--today", notation::day_text(w.today)});
    if (!stand.started()) return out;
    // Every id of two digits, so that equal answers are lines of equal size.
    const std::optional<Answer> first = call(stand, 99, "overview", overview_args);
    if (!first) {
        out.failure = "no first overview: " + stand.standard_error();
        return out;
    }
    // From the start: the stand loads its book meanwhile.
    out.first_overview.wall_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    out.first_overview.cpu_ms = process_cpu_ms_with_ended(stand.pid());
    out.overview_bytes = first->bytes;

    std::vector<double> ops_wall, ops_cpu, ov_wall, ov_cpu;
    for (int round = 0; round < kWarmRounds; ++round) {
        const std::optional<Answer> ops = call(stand, 10 + 2 * round, "operations", operations_args);
        const std::optional<Answer> ov = call(stand, 11 + 2 * round, "overview", overview_args);
        if (!ops || !ov || ov->bytes != out.overview_bytes) {
            out.failure = "no warm answer or another overview: " + stand.standard_error();
            return out;
        }
        ops_wall.push_back(ops->run.wall_ms);
        ops_cpu.push_back(ops->run.cpu_ms);
        ov_wall.push_back(ov->run.wall_ms);
        ov_cpu.push_back(ov->run.cpu_ms);
        out.operations_bytes = ops->bytes;
    }
    out.operations = {bench::median(ops_wall), bench::median(ops_cpu)};
    out.overview = {bench::median(ov_wall), bench::median(ov_cpu)};
    const std::optional<Answer> directory = call(stand, 40, "directory", "{}");
    const std::optional<Answer> directory_again = call(stand, 41, "directory", "{}");
    if (!directory || !directory_again || directory->bytes != directory_again->bytes) {
        out.failure = "no directory or another one the second time: " + stand.standard_error();
        return out;
    }
    out.directory_again = directory_again->run;
    out.peak_mb = static_cast<double>(stand.peak_memory_kb()) / 1024.0;
    out.ok = stand.finish() == 0;
    if (!out.ok) out.failure = "stand ended badly: " + stand.standard_error();
    return out;
}

struct Series {
    std::vector<double> small_wall, large_wall, small_cpu, large_cpu, wall_ratio, cpu_ratio;
    void add(const bench::Run& small, const bench::Run& large) {
        small_wall.push_back(small.wall_ms);
        large_wall.push_back(large.wall_ms);
        small_cpu.push_back(small.cpu_ms);
        large_cpu.push_back(large.cpu_ms);
        wall_ratio.push_back(large.wall_ms / small.wall_ms);
        cpu_ratio.push_back(large.cpu_ms / small.cpu_ms);
    }
    void report(benchmark::State& state, const std::string& name) const {
        state.counters[name + "_100k_ms"] = bench::median(small_wall);
        state.counters[name + "_1m_ms"] = bench::median(large_wall);
        state.counters[name + "_x"] = bench::median(wall_ratio);
        state.counters[name + "_100k_cpu_ms"] = bench::median(small_cpu);
        state.counters[name + "_1m_cpu_ms"] = bench::median(large_cpu);
        state.counters[name + "_x_cpu"] = bench::median(cpu_ratio);
    }
};

void BM_MonthViewsMillionOverHundredThousand(benchmark::State& state) {
    const World& small = world("KORVELIN_WORLD_100K", 120);
    const World& large = world("KORVELIN_WORLD_1M", 1200);
    Series first, operations, overview, directory_again;
    std::vector<double> small_peak, large_peak;
    std::size_t bytes[4] = {};
    int pair = 0;
    for (auto _ : state) {
        StandRun s, l;
        if (pair++ % 2 == 0) {
            s = run_stand(small);
            l = run_stand(large);
        } else {
            l = run_stand(large);
            s = run_stand(small);
        }
        if (!s.ok || !l.ok) {
            state.SkipWithError((s.failure + l.failure).c_str());
            return;
        }
        first.add(s.first_overview, l.first_overview);
        operations.add(s.operations, l.operations);
        overview.add(s.overview, l.overview);
        directory_again.add(s.directory_again, l.directory_again);
        small_peak.push_back(s.peak_mb);
        large_peak.push_back(l.peak_mb);
        bytes[0] = s.operations_bytes;
        bytes[1] = l.operations_bytes;
        bytes[2] = s.overview_bytes;
        bytes[3] = l.overview_bytes;
    }
    first.report(state, "first_overview");
    operations.report(state, "operations");
    overview.report(state, "overview");
    directory_again.report(state, "directory_again");
    state.counters["peak_100k_mb"] = bench::median(small_peak);
    state.counters["peak_1m_mb"] = bench::median(large_peak);
    state.counters["operations_100k_bytes"] = static_cast<double>(bytes[0]);
    state.counters["operations_1m_bytes"] = static_cast<double>(bytes[1]);
    state.counters["overview_100k_bytes"] = static_cast<double>(bytes[2]);
    state.counters["overview_1m_bytes"] = static_cast<double>(bytes[3]);
}

// Writing each world's overview answer, as the command writes it: the part of the
// overview's time that grows with its list of statements by right.
void BM_OverviewAnswerWriting(benchmark::State& state) {
    memory::tune_allocator();
    std::vector<double> small_ms, large_ms;
    std::size_t small_bytes = 0, large_bytes = 0;
    for (auto [w, ms, bytes] : {std::tuple{&world("KORVELIN_WORLD_100K", 120), &small_ms, &small_bytes},
                                std::tuple{&world("KORVELIN_WORLD_1M", 1200), &large_ms, &large_bytes}}) {
        records::Overview overview;
        {
            store::Connection db = must(store::schema::open(w->dir.path() / "data" / "korvelin.db"));
            const auto registry = must(store::registry::load(db));
            const ledger::Book book = must(ledger::book::load(db, registry));
            overview = must(view::overview::build(db, book, w->today, w->start, w->end));
        }
        for (int i = 0; i < 9; ++i) {
            std::string text;
            ms->push_back(bench::ms_of([&] { text = records::to_json(overview); }));
            *bytes = text.size();
        }
    }
    for (auto _ : state) {
    }
    state.counters["write_100k_ms"] = bench::median(small_ms);
    state.counters["write_1m_ms"] = bench::median(large_ms);
    state.counters["written_100k_bytes"] = static_cast<double>(small_bytes);
    state.counters["written_1m_bytes"] = static_cast<double>(large_bytes);
}

BENCHMARK(BM_MonthViewsMillionOverHundredThousand)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OverviewAnswerWriting)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvelin
