// Every page's first visit, as the window makes it: a fresh stand draws the first figures
// (the month's overview and its latest operations, asked together), then each page of
// the sidebar is visited once in the sidebar's order, then the page of the account with
// the longest history; a page's calls go together, as the page sends them. Each call's
// answer is timed from its page's send to its arrival (wall clock; this driver reads its
// JSON after), each page by the stand's processor
// time (every thread) from the send to its last answer, which bounds every call of it.
// The yardstick is a whole-process scan that opens the same file and reads every column
// of every operation (`operation-scan`, bench/scan); one scan is timed beside each start
// of the stand, first and second alternating.
// Every figure is the median of the per-start ratios.
//
//   bench_first_visit                          the visits at 120 months; the whole-history
//                                              feed at 12, 60 and 120 months; each
//                                              whole-history page first after the first
//                                              figures, at 120 and 1,200 months
//
// In the last mode every start visits one page alone right after the first figures, so
// that each page is timed as the first one met, whatever order the user takes: the
// completeness, the feed over all dates, the account with the longest history over all
// dates and its balance history over its whole span, that history over the last year,
// and the pay periods, asked twice. The stand's resident memory after the visit is
// printed against that after the first figures, and for the pay periods the growth of
// its peak; the last year's history at 1,200 months against that at 120 (run both).
#include <benchmark/benchmark.h>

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
#include "stand_visit.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/running_program.hpp"
#include "support/seeded_world.hpp"

namespace korvelin {
namespace {

using bench::Call;
using bench::median;
using bench::ms_since;
using bench::Run;
using bench::status_mb;
using bench::timed;
using bench::Visit;
using bench::visit;
using nlohmann::json;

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

std::string day_text(Day d) { return notation::day_text(d); }

json period(Day start, Day end) { return {{"start", day_text(start)}, {"end", day_text(end)}}; }

json ops_query(Day start, Day end, int limit) { return {{"query", {{"start", day_text(start)}, {"end", day_text(end)}, {"limit", limit}}}}; }

struct Page {
    std::string name;
    std::vector<Call> calls;
};

// The overview's account whose data starts first, or null.
const json* longest_account(const json& overview) {
    const json* account = nullptr;
    for (const json& a : overview["accounts"])
        if (a["data_from"].is_string() && (!account || a["data_from"] < (*account)["data_from"])) account = &a;
    return account;
}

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
    const json* account = longest_account(overview);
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

// The whole-history pages, each the first visited after the first figures.
std::vector<Page> whole_history_pages(const WorldFacts& w, const json& overview) {
    std::vector<Page> list = {
        {"completeness", {{"completeness", "completeness", json::object()}}},
        {"feed_all", {{"operations", "operations", ops_query(w.first, w.today, 300)}}},
        {"pay_periods", {{"pay_periods", "pay_periods", json::object()}}},
    };
    const json* account = longest_account(overview);
    if (account) {
        const std::string id = (*account)["id"];
        const std::string from = (*account)["data_from"];
        const std::string today = day_text(w.today);
        const std::string year_ago = day_text(day::add_days(day::add_months_clamped(w.today, -12), 1));
        list.push_back({"account_all",
                        {{"operations", "operations",
                          {{"query", {{"start", from}, {"end", today}, {"account", id}, {"limit", 300}}}}}}});
        list.push_back({"history_all", {{"history", "history", {{"account", id}, {"from", from}, {"to", today}}}}});
        list.push_back(
            {"history_year", {{"history", "history", {{"account", id}, {"from", year_ago}, {"to", today}}}}});
    }
    return list;
}

// One start's figures of one page: wall and cpu of the first visit, the stand's memory
// after the first figures and after the visit (resident and peak), and for the pay
// periods the wall of a second ask.
struct PageVisit {
    Run scan;
    Run first;
    double repeat_ms = -1;
    double floor_ms = -1;  // an empty command asked right after the repeat
    double rss_figures = 0, rss_after = 0, peak_figures = 0, peak_after = 0;
};

// The last year's history at 120 months, kept for the 1,200 months' run to compare with.
std::map<int, double>& year_history_ms() {
    static std::map<int, double> by_months;
    return by_months;
}

void BM_WholeHistoryFirst(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const WorldFacts w = facts_of(months);
    const std::vector<std::string> environment = stand_environment();
    std::vector<std::string> names;
    auto visit_one = [&](std::size_t which) {
        PageVisit pv;
        first_figures(w, environment, state, [&](testing::RunningProgram& stand, Visit& figures, int& next_id) {
            const std::vector<Page> list = whole_history_pages(w, figures.answers["overview"]);
            if (names.empty())
                for (const Page& page : list) names.push_back(page.name);
            if (which >= list.size()) return;
            pv.rss_figures = status_mb(stand.pid(), "VmRSS");
            pv.peak_figures = status_mb(stand.pid(), "VmHWM");
            const Visit v = visit(stand, list[which].calls, next_id, state);
            if (state.error_occurred()) return;
            double last = 0;
            for (const auto& [call, ms] : v.wall_ms) last = std::max(last, ms);
            pv.first = Run{last, v.cpu_ms};
            pv.rss_after = status_mb(stand.pid(), "VmRSS");
            pv.peak_after = status_mb(stand.pid(), "VmHWM");
            if (list[which].name == "pay_periods") {
                const Visit again = visit(stand, list[which].calls, next_id, state);
                if (!again.wall_ms.empty()) pv.repeat_ms = again.wall_ms.begin()->second;
                const Visit empty = visit(stand, {{"about", "about", json::object()}}, next_id, state);
                if (!empty.wall_ms.empty()) pv.floor_ms = empty.wall_ms.begin()->second;
            }
        });
        return pv;
    };
    scan_once(w, environment, state);
    visit_one(0);  // the stand's database prepared; the pages' names learnt
    if (names.empty() || state.error_occurred()) return;
    std::map<std::string, std::vector<PageVisit>> by_page;
    int pair = 0;
    for (auto _ : state) {
        for (std::size_t which = 0; which < names.size(); ++which) {
            PageVisit pv;
            if (pair++ % 2 == 0) {
                const Run scan = scan_once(w, environment, state);
                pv = visit_one(which);
                pv.scan = scan;
            } else {
                pv = visit_one(which);
                pv.scan = scan_once(w, environment, state);
            }
            if (state.error_occurred()) return;
            by_page[names[which]].push_back(pv);
        }
    }
    std::printf("\n%d months: each page first after the first figures (goal: x_scan <= 0.6, rss_x <= 1.1)\n", months);
    std::printf("%-14s %9s %8s %9s %8s %9s %8s %9s\n", "page", "ms", "x_scan", "cpu_ms", "x_cpu", "rss_MB", "rss_x",
                "peak+MB");
    double worst = 0;
    for (const std::string& name : names) {
        std::vector<double> ms, x, cpu, xc, rss, rss_x, peak_growth, repeat_x, repeat_ms, floor_ms;
        for (const PageVisit& pv : by_page[name]) {
            ms.push_back(pv.first.wall_ms);
            x.push_back(pv.first.wall_ms / pv.scan.wall_ms);
            cpu.push_back(pv.first.cpu_ms);
            xc.push_back(pv.first.cpu_ms / pv.scan.cpu_ms);
            rss.push_back(pv.rss_after);
            rss_x.push_back(pv.rss_figures > 0 ? pv.rss_after / pv.rss_figures : 0);
            peak_growth.push_back(pv.peak_after - pv.peak_figures);
            if (pv.repeat_ms >= 0) {
                repeat_x.push_back(pv.repeat_ms / pv.first.wall_ms);
                repeat_ms.push_back(pv.repeat_ms);
            }
            if (pv.floor_ms >= 0) floor_ms.push_back(pv.floor_ms);
        }
        if (name != "history_year") worst = std::max(worst, median(x));
        std::printf("%-14s %9.1f %8.2f %9.1f %8.2f %9.1f %8.2f %9.1f\n", name.c_str(), median(ms), median(x),
                    median(cpu), median(xc), median(rss), median(rss_x), median(peak_growth));
        state.counters[name + "_x_scan"] = median(x);
        if (!repeat_x.empty()) {
            std::printf("%-14s repeat / first %.3f (goal <= 0.05; first x_scan goal <= 1)\n", name.c_str(),
                        median(repeat_x));
            // The round trip of a command that does nothing bounds the repeat from below.
            if (!floor_ms.empty())
                std::printf("%-14s repeat %.2f ms, an empty command's round trip (about) %.2f ms\n", name.c_str(),
                            median(repeat_ms), median(floor_ms));
            state.counters["pay_periods_repeat_x"] = median(repeat_x);
        }
        if (name == "history_year") {
            year_history_ms()[months] = median(ms);
            const auto smaller = year_history_ms().find(months / 10);
            if (smaller != year_history_ms().end() && smaller->second > 0) {
                const double ratio = median(ms) / smaller->second;
                std::printf("history_year at %d months / at %d months: %.2f (goal <= 2)\n", months, months / 10, ratio);
                state.counters["history_year_x_tenth"] = ratio;
            }
        }
    }
    std::fflush(stdout);
    state.counters["worst_x"] = worst;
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
BENCHMARK(BM_WholeHistoryFirst)
    ->ArgName("months")
    ->Arg(120)
    ->Arg(1200)
    ->Iterations(3)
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
