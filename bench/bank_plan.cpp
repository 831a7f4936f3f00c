// `banks` on ten times the history: the large seeded world at 120 months (about 100,000
// operations, 960 statements) against it at 1,200 (about a million, 9,600 statements),
// its T-Bank card's latest statement filed as an import files it, so that the plan reads
// its agreement number from the file, in the program's reading child. Each repetition
// runs `banks` in a fresh process on each world, as the command runs it: the first call
// (the query and the file's read) and the call again (the query, the number kept), the
// median of seven. Beside them a whole-process scan of the smaller world's operations
// (`operation-scan`, bench/scan), the yardstick of the call again. The three go in turn,
// each repetition starting with the next. Counters: the medians of each (wall and
// processor time; a call's processor time is this process's and its reading child's), and
// the medians of the repetitions' ratios: the million's over the hundred thousand's, and
// the call again at the hundred thousand over the scan.
// Goals: the million within 2× the hundred thousand; the call again within 0.1× the scan.
//
// The worlds are copied into temp folders. Made by `make-world large --months 120|1200
// FOLDER`, named by KORVELIN_WORLD_100K and KORVELIN_WORLD_1M; a world not named is made
// here.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/sha256.hpp"
#include "commands/app.hpp"
#include "commands/banks.hpp"
#include "notation/day.hpp"
#include "named_world.hpp"
#include "process_pairs.hpp"
#include "records/json.hpp"
#include "shell/pdf_child.hpp"
#include "state/app_state.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "support/must.hpp"
#include "support/run_program.hpp"
#include "support/seeded_world.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using bench::median;
using bench::Run;
using testing::must;

constexpr int kAgain = 7;
constexpr const char* kCard = "40817810000000001000";

struct World {
    testing::TempDir dir;
    std::string today;
    std::string scan_cells;  // what a whole scan prints first
};

// A copy of the named world, or of one made here, its T-Bank card's latest statement filed.
World& world(const char* variable, int months) {
    static std::map<int, std::unique_ptr<World>> worlds;
    std::unique_ptr<World>& w = worlds[months];
    if (w) return *w;
    w = std::make_unique<World>();
    const fs::path db_path = bench::copy_world_database(variable, months, w->dir.path());
    store::Connection db = must(store::schema::open_rw(db_path, files::real_writer(), testing::write_key()));
    const auto latest = must(store::query_rows<std::int64_t, std::string, std::string>(
        db, "SELECT id, period_from, covered_to FROM statement WHERE contract = ? ORDER BY covered_to DESC, id DESC LIMIT 1",
        kCard));
    const auto& [id, from_text, to_text] = latest.at(0);
    const Day from = must(notation::parse_day(from_text));
    const Day to = must(notation::parse_day(to_text));
    const std::string bytes = must(testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement_of(
        from, to, day::add_days(to, 1), testing::one_row_a_day(from, from, "Кофе", -15'000), kCard, "7000000001"))));
    const fs::path relative = fs::path("statement") / "t-bank" / "card.pdf";
    fs::create_directories((w->dir.path() / relative).parent_path());
    testing::write_file(w->dir.path() / relative, bytes);
    must(db.execute("UPDATE statement SET file_path = ?, file_sha256 = ? WHERE id = ?", relative.string(),
                    sha256::hex_of(bytes), id));
    w->today = notation::day_text(day::add_days(to, 1));
    const auto count = must(store::query_rows<std::int64_t>(db, "SELECT count(*) FROM operation"));
    const auto columns = must(db.prepare("SELECT * FROM operation LIMIT 1"));
    w->scan_cells = std::to_string(std::get<0>(count.at(0)) * columns.column_count()) + " ";
    return *w;
}

// This process's processor time, every thread (the command runs on a pool's), and its
// children's.
double cpu_now_ms() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    double ms = bench::children_cpu_ms();
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
        ms += static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    return ms;
}

// `--banks DATA TODAY`: the command's first call and its call again, in this process.
int banks_here(const char* data, const char* today) {
    context::Context context = testing::test_context(data, must(notation::parse_day(today)));
    context.read_pdf = shell::pdf_child_reader();
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};
    std::size_t bytes = 0;
    const auto call = [&] {
        const double cpu = cpu_now_ms();
        const auto started = std::chrono::steady_clock::now();
        const auto entries = commands::banks(app);
        if (!entries) {
            std::fprintf(stderr, "banks: %s\n", entries.error().c_str());
            std::exit(1);
        }
        bytes = records::to_json(*entries).size();
        return Run{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(),
                   cpu_now_ms() - cpu};
    };
    const Run first = call();
    std::vector<double> wall, cpu;
    for (int i = 0; i < kAgain; ++i) {
        const Run again = call();
        wall.push_back(again.wall_ms);
        cpu.push_back(again.cpu_ms);
    }
    std::printf("first %.4f %.4f again %.4f %.4f bytes %zu\n", first.wall_ms, first.cpu_ms, median(wall), median(cpu),
                bytes);
    return 0;
}

struct Calls {
    Run first;
    Run again;
};

Calls banks_run(const World& w, benchmark::State& state) {
    const testing::Finished done = testing::run_program(
        bench::self_path(), testing::environment_without({"KORVELIN_DATA"}), {}, {"--banks", w.dir.path().string(), w.today});
    Calls calls;
    std::size_t bytes = 0;
    if (done.exit_code != 0 || std::sscanf(done.standard_output.c_str(), "first %lf %lf again %lf %lf bytes %zu",
                                           &calls.first.wall_ms, &calls.first.cpu_ms, &calls.again.wall_ms,
                                           &calls.again.cpu_ms, &bytes) != 5)
        state.SkipWithError(("banks: " + done.standard_error + done.standard_output).c_str());
    return calls;
}

Run scan_run(const World& w, benchmark::State& state) {
    return bench::timed(KORVELIN_OPERATION_SCAN, testing::environment_without({}), "",
                        {(w.dir.path() / "data" / "korvelin.db").string()}, w.scan_cells.c_str(), state);
}

struct Figures {
    std::vector<double> wall, cpu;
    void add(const Run& run) {
        wall.push_back(run.wall_ms);
        cpu.push_back(run.cpu_ms);
    }
};

void BM_BanksMillionOverHundredThousand(benchmark::State& state) {
    const World& small = world("KORVELIN_WORLD_100K", 120);
    const World& large = world("KORVELIN_WORLD_1M", 1200);
    // Once each untimed: the files' pages come into the cache.
    banks_run(small, state);
    banks_run(large, state);
    scan_run(small, state);
    Figures first_small, first_large, again_small, again_large, scan;
    Figures first_x, again_x, again_over_scan;
    int turn = 0;
    for (auto _ : state) {
        Calls s, l;
        Run y;
        for (int i = 0; i < 3; ++i) {
            switch ((turn + i) % 3) {
            case 0: s = banks_run(small, state); break;
            case 1: l = banks_run(large, state); break;
            default: y = scan_run(small, state); break;
            }
        }
        ++turn;
        first_small.add(s.first);
        first_large.add(l.first);
        again_small.add(s.again);
        again_large.add(l.again);
        scan.add(y);
        first_x.add(Run{l.first.wall_ms / s.first.wall_ms, l.first.cpu_ms / s.first.cpu_ms});
        again_x.add(Run{l.again.wall_ms / s.again.wall_ms, l.again.cpu_ms / s.again.cpu_ms});
        again_over_scan.add(Run{s.again.wall_ms / y.wall_ms, s.again.cpu_ms / y.cpu_ms});
    }
    const auto report = [&](const std::string& name, const Figures& f) {
        state.counters[name + "_ms"] = median(f.wall);
        state.counters[name + "_cpu_ms"] = median(f.cpu);
    };
    report("first_100k", first_small);
    report("first_1m", first_large);
    report("again_100k", again_small);
    report("again_1m", again_large);
    report("scan_100k", scan);
    state.counters["first_x"] = median(first_x.wall);
    state.counters["first_x_cpu"] = median(first_x.cpu);
    state.counters["again_x"] = median(again_x.wall);
    state.counters["again_x_cpu"] = median(again_x.cpu);
    state.counters["again_over_scan"] = median(again_over_scan.wall);
    state.counters["again_over_scan_cpu"] = median(again_over_scan.cpu);
}
BENCHMARK(BM_BanksMillionOverHundredThousand)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvelin

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--banks") return korvelin::banks_here(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
