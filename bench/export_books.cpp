// The books written out from the kept book: the whole journal (and, beside it, the
// whole-history table) of the large seeded world stretched to 120 months (about 100,000
// operations) and to 1,200 months (about a million), each by a fresh stand after its
// first figures (the overview of the last whole month), against a whole-process scan
// that opens the same file and reads every column of every operation (`operation-scan`,
// bench/scan). Each repetition runs the scan and the stand on one world after the
// other, first and second alternating, so that each pair meets the same load of the
// machine. Printed: the journal at 100k over the scan at 100k (goal: within 3), the
// journal at 1M over the journal at 100k (goal: within 12), the growth of the stand's
// peak memory from its first figures through the export at 1M (goal: within 100 MB) with
// that of its resident memory beside it, and the same for the table; every figure the
// median of the repetitions' own.
//
// The worlds are copied into temp folders. Made by `make-world large --months 120|1200
// FOLDER`, named by KORVELIN_WORLD_100K and KORVELIN_WORLD_1M; a world not named is made
// here (the million in about a minute).
//
//   KORVELIN_WORLD_1M=/work/worlds/large-1200 KORVELIN_WORLD_100K=/work/worlds/large-120 build-bench/bench/bench_export_books
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "notation/day.hpp"
#include "process_pairs.hpp"
#include "named_world.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/must.hpp"
#include "support/running_program.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::must;

constexpr auto kGuard = std::chrono::minutes(10);

struct World {
    testing::TempDir dir;  // holds data/korvelin.db
    Day first;             // the first operation's day
    Day today;             // the day after the last operation
    Day start;             // the last whole month
    Day end;
    std::string scan_cells;  // what a whole scan prints first
};

World& world(const char* variable, int months) {
    static std::map<int, std::unique_ptr<World>> worlds;
    std::unique_ptr<World>& w = worlds[months];
    if (w) return *w;
    w = std::make_unique<World>();
    const fs::path db_path = bench::copy_world_database(variable, months, w->dir.path());
    store::Connection db = must(store::schema::open(db_path));
    const auto rows = must(store::query_rows<std::int64_t, std::string, std::string>(
        db, "SELECT COUNT(*), MIN(date), MAX(date) FROM operation"));
    const auto& [count, first, last] = rows.at(0);
    auto columns = must(db.prepare("SELECT * FROM operation LIMIT 1"));
    w->scan_cells = std::to_string(count * columns.column_count()) + " ";
    w->first = must(notation::parse_day(first));
    const Day last_day = must(notation::parse_day(last));
    const Day this_month = day::from_ymd(static_cast<int>(last_day.year()), static_cast<unsigned>(last_day.month()), 1);
    w->today = day::add_days(last_day, 1);
    w->start = day::add_months_clamped(this_month, -1);
    w->end = day::month_end(w->start);
    return *w;
}

// A figure of the stand's /proc status in MB ("VmHWM").
double status_mb(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    return 0;
}

bool answered(testing::RunningProgram& stand, int id, const std::string& cmd, const std::string& args) {
    if (!stand.send(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" + args + "}"))
        return false;
    const std::string head = R"({"id":)" + std::to_string(id) + R"(,"ok":)";
    for (;;) {
        std::optional<std::string> line = stand.next_line(kGuard);
        if (!line) return false;
        if (line->starts_with(R"({"event")")) continue;
        return line->starts_with(head);
    }
}

struct Export {
    double journal_ms = 0;
    double table_ms = 0;
    double journal_growth_mb = 0;  // of the peak, from the first figures through the journal
    double journal_rss_mb = 0;     // of the resident set, the same
    double table_growth_mb = 0;    // of the peak, and on through the table
    std::uintmax_t journal_bytes = 0;
    std::string failure;
};

// A fresh stand up to its first figures, then the journal and the whole-history table.
Export run_stand(const World& w) {
    Export out;
    testing::TempDir files;
    testing::RunningProgram stand(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"}),
                                  {"--data", w.dir.path().string(), "--today", notation::day_text(w.today)});
    if (!stand.started()) {
        out.failure = "the stand did not start";
        return out;
    }
    const std::string month =
        R"({"start":")" + notation::day_text(w.start) + R"(","end":")" + notation::day_text(w.end) + R"("})";
    if (!answered(stand, 1, "overview", month)) {
        out.failure = "no first figures: " + stand.standard_error();
        return out;
    }
    const double peak_before = status_mb(stand.pid(), "VmHWM");
    const double rss_before = status_mb(stand.pid(), "VmRSS");
    const fs::path journal = files / "books.journal";
    auto started = std::chrono::steady_clock::now();
    if (!answered(stand, 2, "export_books", R"({"format":"journal","path":")" + journal.string() + R"("})")) {
        out.failure = "no journal: " + stand.standard_error();
        return out;
    }
    out.journal_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    out.journal_growth_mb = status_mb(stand.pid(), "VmHWM") - peak_before;
    out.journal_rss_mb = status_mb(stand.pid(), "VmRSS") - rss_before;
    out.journal_bytes = fs::file_size(journal);
    const std::string query = R"({"start":")" + notation::day_text(w.first) + R"(","end":")" +
                              notation::day_text(w.today) + R"("})";
    started = std::chrono::steady_clock::now();
    if (!answered(stand, 3, "export_books",
                  R"({"format":"csv","query":)" + query + R"(,"path":")" + (files / "ops.csv").string() + R"("})")) {
        out.failure = "no table: " + stand.standard_error();
        return out;
    }
    out.table_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    out.table_growth_mb = status_mb(stand.pid(), "VmHWM") - peak_before;
    if (stand.finish() != 0) out.failure = "the stand ended badly: " + stand.standard_error();
    return out;
}

void BM_ExportBooks(benchmark::State& state) {
    const World& small = world("KORVELIN_WORLD_100K", 120);
    const World& large = world("KORVELIN_WORLD_1M", 1200);
    const std::vector<std::string> environment = testing::environment_without({});
    std::vector<double> scan_ms, journal_ms, journal_1m_ms, table_ms, table_1m_ms, journal_x, journal_1m_x,
        table_x, growth_1m, table_growth_1m, growth_100k, rss_1m;
    std::uintmax_t bytes_100k = 0, bytes_1m = 0;
    int pair = 0;
    for (auto _ : state) {
        bench::Run scan;
        Export s, l;
        const auto scan_small = [&] { scan = bench::timed(KORVELIN_OPERATION_SCAN, environment, "",
                                                          {(small.dir.path() / "data" / "korvelin.db").string()},
                                                          small.scan_cells.c_str(), state); };
        if (pair++ % 2 == 0) {
            scan_small();
            s = run_stand(small);
        } else {
            s = run_stand(small);
            scan_small();
        }
        l = run_stand(large);
        if (!s.failure.empty() || !l.failure.empty()) {
            state.SkipWithError((s.failure + l.failure).c_str());
            return;
        }
        scan_ms.push_back(scan.wall_ms);
        journal_ms.push_back(s.journal_ms);
        journal_1m_ms.push_back(l.journal_ms);
        table_ms.push_back(s.table_ms);
        table_1m_ms.push_back(l.table_ms);
        journal_x.push_back(s.journal_ms / scan.wall_ms);
        journal_1m_x.push_back(l.journal_ms / s.journal_ms);
        table_x.push_back(s.table_ms / scan.wall_ms);
        growth_100k.push_back(s.journal_growth_mb);
        growth_1m.push_back(l.journal_growth_mb);
        rss_1m.push_back(l.journal_rss_mb);
        table_growth_1m.push_back(l.table_growth_mb);
        bytes_100k = s.journal_bytes;
        bytes_1m = l.journal_bytes;
    }
    state.counters["scan_100k_ms"] = bench::median(scan_ms);
    state.counters["journal_100k_ms"] = bench::median(journal_ms);
    state.counters["journal_1m_ms"] = bench::median(journal_1m_ms);
    state.counters["journal_100k_over_scan"] = bench::median(journal_x);
    state.counters["journal_1m_over_100k"] = bench::median(journal_1m_x);
    state.counters["journal_peak_growth_100k_mb"] = bench::median(growth_100k);
    state.counters["journal_peak_growth_1m_mb"] = bench::median(growth_1m);
    state.counters["journal_rss_growth_1m_mb"] = bench::median(rss_1m);
    state.counters["table_100k_ms"] = bench::median(table_ms);
    state.counters["table_1m_ms"] = bench::median(table_1m_ms);
    state.counters["table_100k_over_scan"] = bench::median(table_x);
    state.counters["peak_growth_1m_with_table_mb"] = bench::median(table_growth_1m);
    state.counters["journal_100k_mb"] = static_cast<double>(bytes_100k) / 1e6;
    state.counters["journal_1m_mb"] = static_cast<double>(bytes_1m) / 1e6;
}

BENCHMARK(BM_ExportBooks)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvelin
