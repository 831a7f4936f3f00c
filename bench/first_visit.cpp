// Every page's first visit, as the window makes it: a fresh stand draws the first figures
// (the month's overview and its latest operations, asked together), then each page of
// the sidebar is visited once in the sidebar's order, then the page of the account with
// the longest history; a page's calls go together, as the page sends them. Each call's
// answer is timed from its page's send (wall clock), each page by the stand's processor
// time (every thread) from the send to its last answer, which bounds every call of it.
// The yardstick is a whole-process scan that opens the same file and reads every column
// of every operation (`operation-scan`, bench/scan); one scan is timed beside each start
// of the stand, first and second alternating.
// Every figure is the median of the per-start ratios.
//
//   bench_first_visit                          the visits at 120 months; the whole-history
//                                              feed at 12, 60 and 120 months
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "notation/day.hpp"
#include "process_pairs.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/running_program.hpp"
#include "support/seeded_world.hpp"

namespace korvelin {
namespace {

using bench::median;
using bench::Run;
using bench::timed;
using nlohmann::json;

constexpr auto kGuard = std::chrono::minutes(5);

struct WorldFacts {
    std::string data_dir;
    std::string db;
    std::string scan_cells;  // what a whole scan prints first
    Day first;
    // The last operation's day: the month so far, which the pages show first, is then a
    // whole month of the world rather than an empty one.
    Day today;
};

WorldFacts facts_of(int months) {
    const std::filesystem::path& db = testing::large_world_db(months);
    WorldFacts facts;
    facts.db = db.string();
    facts.data_dir = db.parent_path().parent_path().string();
    auto conn = store::schema::open(db);
    if (!conn) std::abort();
    auto rows = store::query_rows<std::int64_t, std::string, std::string>(
        *conn, "SELECT COUNT(*), MIN(date), MAX(date) FROM operation");
    if (!rows || rows->size() != 1) std::abort();
    auto stmt = conn->prepare("SELECT * FROM operation LIMIT 1");
    if (!stmt) std::abort();
    const auto& [count, first, last] = rows->front();
    facts.scan_cells = std::to_string(count * stmt->column_count()) + " ";
    facts.first = notation::parse_day(first).value();
    facts.today = notation::parse_day(last).value();
    return facts;
}

// The stand's folder goes as --data, never through the environment.
std::vector<std::string> stand_environment() { return testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"}); }

double ms_since(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// The stand's processor time so far, every thread.
double process_cpu_ms(pid_t pid) {
    clockid_t clock{};
    timespec now{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Call {
    std::string name;  // as reported: the command, and what sets it apart
    std::string cmd;
    json args;
};

struct Visit {
    std::map<std::string, double> wall_ms;  // by call
    double cpu_ms = 0;
    std::map<std::string, json> answers;
};

// Sends the calls together and reads until each is answered; a failed call skips.
Visit visit(testing::RunningProgram& stand, const std::vector<Call>& calls, int& next_id, benchmark::State& state) {
    Visit v;
    std::map<int, const Call*> waiting;
    const double cpu_before = process_cpu_ms(stand.pid());
    const auto sent = std::chrono::steady_clock::now();
    for (const Call& call : calls) {
        const int id = next_id++;
        waiting[id] = &call;
        stand.send(json{{"id", id}, {"cmd", call.cmd}, {"args", call.args}}.dump());
    }
    while (!waiting.empty()) {
        std::optional<std::string> line = stand.next_line(kGuard);
        if (!line) {
            state.SkipWithError(("the stand gave no answer: " + stand.standard_error()).c_str());
            return v;
        }
        json answer = json::parse(*line, nullptr, false);
        if (!answer.is_object() || !answer.contains("id") || !answer["id"].is_number_integer()) continue;
        const auto it = waiting.find(answer["id"].get<int>());
        if (it == waiting.end()) continue;
        if (!answer.contains("ok")) {
            state.SkipWithError((it->second->name + ": " + answer.value("err", std::string("?"))).c_str());
            return v;
        }
        v.wall_ms[it->second->name] = ms_since(sent);
        v.answers[it->second->name] = std::move(answer["ok"]);
        waiting.erase(it);
    }
    v.cpu_ms = process_cpu_ms(stand.pid()) - cpu_before;
    return v;
}

std::string day_text(Day d) { return notation::day_text(d); }

json period(Day start, Day end) { return {{"start", day_text(start)}, {"end", day_text(end)}}; }

json ops_query(Day start, Day end, int limit) { return {{"query", {{"start", day_text(start)}, {"end", day_text(end)}, {"limit", limit}}}}; }

struct Page {
    std::string name;
    std::vector<Call> calls;
};

// What each page asks on its first visit, the period being the month so far.
std::vector<Page> pages(const WorldFacts& w, const json& overview) {
    const Day month = day::from_ymd(static_cast<int>(w.today.year()), static_cast<unsigned>(w.today.month()), 1);
    const Day twelve = day::add_months_clamped(month, -11);
    std::vector<Page> list = {
        {"feed", {{"operations", "operations", ops_query(month, w.today, 300)}, {"directory", "directory", json::object()}}},
        {"analytics", {{"analytics", "analytics", period(twelve, w.today)}}},
        {"distribution", {{"distribution", "distribution", json::object()}}},
        {"invest", {{"invest", "invest", json::object()}}},
        {"tax", {{"tax_year", "tax_year", {{"year", static_cast<int>(w.today.year())}}}}},
        {"statements", {{"banks", "banks", json::object()}, {"about", "about", json::object()}}},
        {"completeness", {{"completeness", "completeness", json::object()}}},
        {"directory", {{"directory", "directory", json::object()}}},
    };
    // The account with the most history, as its row in the sidebar's list opens it.
    const json* account = nullptr;
    for (const json& a : overview["accounts"])
        if (a["data_from"].is_string() && (!account || a["data_from"] < (*account)["data_from"])) account = &a;
    if (account) {
        const std::string id = (*account)["id"];
        const std::string from = (*account)["data_from"];
        list.push_back({"account",
                        {{"history", "history", {{"account", id}, {"from", from}, {"to", day_text(w.today)}}},
                         {"operations", "operations",
                          {{"query", {{"start", from}, {"end", day_text(w.today)}, {"account", id}, {"limit", 300}}}}},
                         {"snapshots", "snapshots", {{"account", id}}}}});
    }
    return list;
}

struct Start {
    Run scan;
    double figures_ms = 0;
    std::map<std::string, double> wall_ms;  // "page/call"
    std::map<std::string, double> cpu_ms;   // by page
};

// One table of the starts' medians by name, each beside its ratio to the same start's
// scan (`figure` of the stand, `scan_figure` of the scan); the worst median ratio.
double print_against_scan(const std::vector<Start>& starts, const char* title, const char* unit, const char* ratio,
                          std::map<std::string, double> Start::*figure, double Run::*scan_figure) {
    double worst = 0;
    std::printf("%-28s %9s %8s\n", title, unit, ratio);
    for (const auto& [name, _] : starts.front().*figure) {
        std::vector<double> ms, x;
        for (const Start& s : starts) {
            ms.push_back((s.*figure).at(name));
            x.push_back((s.*figure).at(name) / (s.scan.*scan_figure));
        }
        worst = std::max(worst, median(x));
        std::printf("%-28s %9.1f %8.2f\n", name.c_str(), median(ms), median(x));
    }
    return worst;
}

// The scan program, checked by the cells it printed first.
Run scan_once(const WorldFacts& w, const std::vector<std::string>& environment, benchmark::State& state) {
    return timed(KORVELIN_OPERATION_SCAN, environment, "", {w.db}, w.scan_cells.c_str(), state);
}

// A fresh stand up to its first figures; then `after` with it.
template <class After>
double first_figures(const WorldFacts& w, const std::vector<std::string>& environment, benchmark::State& state,
                     After&& after) {
    const Day month = day::from_ymd(static_cast<int>(w.today.year()), static_cast<unsigned>(w.today.month()), 1);
    const auto started = std::chrono::steady_clock::now();
    testing::RunningProgram stand(KORVELIN_STAND, environment, {"--data", w.data_dir, "--today", day_text(w.today)});
    if (!stand.started()) {
        state.SkipWithError("the stand did not start");
        return 0;
    }
    int next_id = 1;
    Visit figures = visit(stand,
                          {{"overview", "overview", period(month, w.today)},
                           {"latest", "operations", ops_query(month, w.today, 8)}},
                          next_id, state);
    const double figures_ms = ms_since(started);
    if (!state.error_occurred()) after(stand, figures, next_id);
    stand.finish();
    return figures_ms;
}

void BM_FirstVisits(benchmark::State& state) {
    const WorldFacts w = facts_of(static_cast<int>(state.range(0)));
    const std::vector<std::string> environment = stand_environment();
    auto one_start = [&]() {
        Start s;
        s.figures_ms = first_figures(w, environment, state, [&](testing::RunningProgram& stand, Visit& figures,
                                                                  int& next_id) {
            for (const Page& page : pages(w, figures.answers["overview"])) {
                const Visit v = visit(stand, page.calls, next_id, state);
                if (state.error_occurred()) return;
                for (const auto& [call, ms] : v.wall_ms) s.wall_ms[page.name + "/" + call] = ms;
                s.cpu_ms[page.name] = v.cpu_ms;
            }
        });
        return s;
    };
    scan_once(w, environment, state);  // the file's pages warmed, the stand's database prepared
    one_start();
    std::vector<Start> starts;
    int pair = 0;
    for (auto _ : state) {
        Start s;
        if (pair++ % 2 == 0) {
            const Run scan = scan_once(w, environment, state);
            s = one_start();
            s.scan = scan;
        } else {
            s = one_start();
            s.scan = scan_once(w, environment, state);
        }
        if (state.error_occurred()) return;
        starts.push_back(std::move(s));
    }
    std::vector<double> scan_wall, scan_cpu, figures;
    for (const Start& s : starts) {
        scan_wall.push_back(s.scan.wall_ms);
        scan_cpu.push_back(s.scan.cpu_ms);
        figures.push_back(s.figures_ms);
    }
    state.counters["scan_ms"] = median(scan_wall);
    state.counters["scan_cpu_ms"] = median(scan_cpu);
    state.counters["figures_ms"] = median(figures);
    std::printf("\n");
    const double worst = print_against_scan(starts, "call (wall from its page's send)", "ms", "x_scan",
                                            &Start::wall_ms, &Run::wall_ms);
    const double worst_cpu =
        print_against_scan(starts, "page (stand's cpu)", "cpu_ms", "x_cpu", &Start::cpu_ms, &Run::cpu_ms);
    std::fflush(stdout);
    state.counters["worst_x"] = worst;
    state.counters["worst_x_cpu"] = worst_cpu;
}

// The feed asked for the whole history once the first figures are drawn (the feed's
// "all time" with its first page of rows), against the scan.
void BM_WholeHistoryFeed(benchmark::State& state) {
    const WorldFacts w = facts_of(static_cast<int>(state.range(0)));
    const std::vector<std::string> environment = stand_environment();
    auto one_start = [&]() {
        Run r;
        first_figures(w, environment, state, [&](testing::RunningProgram& stand, Visit&, int& next_id) {
            const Visit v = visit(stand, {{"operations", "operations", ops_query(w.first, w.today, 300)}}, next_id, state);
            r = Run{v.wall_ms.count("operations") ? v.wall_ms.at("operations") : 0, v.cpu_ms};
        });
        return r;
    };
    auto scanned = [&] { return scan_once(w, environment, state); };
    bench::alternate_pairs(state, one_start, scanned,
                           {"feed_ms", "scan_ms", "x_scan", "feed_cpu_ms", "scan_cpu_ms", "x_scan_cpu"});
}

BENCHMARK(BM_FirstVisits)->ArgName("months")->Arg(120)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeHistoryFeed)
    ->ArgName("months")
    ->Arg(12)
    ->Arg(60)
    ->Arg(120)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvelin

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
