#pragma once
// A world copied for stands to run on, with what a whole-process scan of its database
// (`operation-scan`, bench/scan) prints first, and the scan itself: the yardstick the
// stand's calls are divided by.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "named_world.hpp"
#include "notation/day.hpp"
#include "process_pairs.hpp"
#include "stand_visit.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/must.hpp"
#include "support/running_program.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::bench {

struct ScannedWorld {
    testing::TempDir dir;  // holds data/korvelin.db
    std::string db;
    std::string scan_cells;  // what a whole scan prints first
    Day first;
    Day today;  // the last operation's day
};

// The world `variable` names, or the large one of `months` made here, copied once per
// run and kept for the run.
inline const ScannedWorld& scanned_world(const char* variable, int months) {
    static std::map<int, std::unique_ptr<ScannedWorld>> worlds;
    std::unique_ptr<ScannedWorld>& w = worlds[months];
    if (w) return *w;
    w = std::make_unique<ScannedWorld>();
    w->db = copy_world_database(variable, months, w->dir.path()).string();
    store::Connection db = testing::must(store::schema::open(w->db));
    const auto rows = testing::must(store::query_rows<std::int64_t, std::string, std::string>(
        db, "SELECT COUNT(*), MIN(date), MAX(date) FROM operation"));
    auto stmt = testing::must(db.prepare("SELECT * FROM operation LIMIT 1"));
    const auto& [count, first, last] = rows.at(0);
    w->scan_cells = std::to_string(count * stmt.column_count()) + " ";
    w->first = testing::must(notation::parse_day(first));
    w->today = testing::must(notation::parse_day(last));
    return *w;
}

// KORVELIN_WORLD_1M at 1,200 months and more, else KORVELIN_WORLD_100K.
inline const ScannedWorld& scanned_world(int months) {
    return months >= 1200 ? scanned_world("KORVELIN_WORLD_1M", months) : scanned_world("KORVELIN_WORLD_100K", months);
}

// One whole-process scan of the world's database.
inline Run scan_once(const ScannedWorld& w, benchmark::State& state) {
    return timed(KORVELIN_OPERATION_SCAN, testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"}), "", {w.db},
                 w.scan_cells.c_str(), state);
}

// A fresh stand of `program` on the world that has drawn the first figures (the month's
// overview and its latest eight operations, sent together), handed to
// `then(stand, figures, next_id, started)`; finished after.
template <class Then>
void after_first_figures(const std::string& program, const ScannedWorld& w, benchmark::State& state, Then&& then) {
    using nlohmann::json;
    const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
    const std::string data = std::filesystem::path(w.db).parent_path().parent_path().string();
    const auto started = std::chrono::steady_clock::now();
    testing::RunningProgram stand(program, environment, {"--data", data, "--today", notation::day_text(w.today)});
    if (!stand.started()) {
        state.SkipWithError("the stand did not start");
        return;
    }
    int next_id = 1;
    const std::string month = notation::day_text(
        day::from_ymd(static_cast<int>(w.today.year()), static_cast<unsigned>(w.today.month()), 1));
    const std::string today = notation::day_text(w.today);
    const Visit figures = visit(
        stand,
        {{"overview", "overview", {{"start", month}, {"end", today}}},
         {"latest", "operations", {{"query", {{"start", month}, {"end", today}, {"limit", 8}}}}}},
        next_id, state);
    if (state.error_occurred()) return;
    then(stand, figures, next_id, started);
    stand.finish();
}

}  // namespace korvelin::bench
