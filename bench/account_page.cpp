// An account's page as the window asks it, against a whole-process scan of the same
// database (`operation-scan`, bench/scan) timed beside each round, first and second
// alternating. Each round starts a fresh stand on a copy of the world (today its last
// operation day) for each of two accounts: the one whose data starts latest and the one
// with the most hand-entered balances. The stand draws the first figures (the month's
// overview and its latest eight operations, sent together), then the account's page:
// its balance history and its feed (first 50 rows) from the account's first day and its
// hand-entered balances, the three sent together, first (the visit) and again (the
// repeat), once the stand has done the work its start leaves behind the first figures
// (the whole book, the directory's counts). A second fresh stand is asked the page
// right behind the first figures (`visit_at_once`): that visit also pays for whatever
// of the start is still under way. A page's wall time runs from its send to its last answer, its processor time
// is the stand's (every thread); both are divided by the scan's, and the figures are the
// medians of the rounds' ratios. BM_FirstDirectory times the directory's first call
// after the first figures the same way. BM_RightBehindFirstFigures asks the busiest
// account's page, its history, the whole feed and a search the moment the first figures
// arrive, each first and again, against the same scan.
//
//   KORVELIN_WORLD_1M=/path/large1200 KORVELIN_WORLD_100K=/path/large120
//   build-bench/bench/bench_account_page
// (the variables set in the benchmark's environment; a world not named is made here).
// With KORVELIN_STAND_BEFORE naming an earlier build's stand, that stand is measured
// instead, the same way.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "notation/day.hpp"
#include "process_pairs.hpp"
#include "scanned_world.hpp"
#include "stand_visit.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/must.hpp"
#include "support/running_program.hpp"

namespace korvelin {
namespace {

using bench::Call;
using bench::median;
using bench::Run;
using bench::ScannedWorld;
using bench::Visit;
using nlohmann::json;

std::string day_text(Day d) { return notation::day_text(d); }

struct Account {
    std::string id;
    std::string from;  // its data_from
};

// The account with the most hand-entered balances, by the database.
std::string most_balances(const ScannedWorld& w) {
    store::Connection db = testing::must(store::schema::open(w.db));
    const auto rows = testing::must(store::query_rows<std::string>(
        db, "SELECT account FROM snapshot GROUP BY account ORDER BY COUNT(*) DESC, account LIMIT 1"));
    return rows.empty() ? std::string() : std::get<0>(rows.at(0));
}

// This build's stand, or the earlier one KORVELIN_STAND_BEFORE names.
std::string stand_program() {
    const char* before = std::getenv("KORVELIN_STAND_BEFORE");
    return before && *before ? before : KORVELIN_STAND;
}

// How soon after the first figures the page is asked.
enum class Asked {
    settled,  // once the stand's work behind the first figures is done: a visit alone
    at_once,  // right behind them, that work still under way and counted in
};

// One fresh stand's visit and repeat of an account's page: the latest-starting account
// when `wanted` is empty, else that one. Asked at once, only the visit is kept
// ("visit_at_once").
std::map<std::string, Run> one_start(const ScannedWorld& w, const std::string& wanted, Asked asked,
                                     std::string& chosen, benchmark::State& state) {
    std::map<std::string, Run> out;
    bench::after_first_figures(stand_program(), w, state, [&](testing::RunningProgram& stand, const Visit& figures,
                                                              int& next_id, auto) {
        Account account;
        for (const json& a : figures.answers.at("overview")["accounts"]) {
            if (!a["data_from"].is_string()) continue;
            const std::string id = a["id"], from = a["data_from"];
            if (wanted.empty() ? (account.id.empty() || from > account.from) : id == wanted) account = {id, from};
        }
        if (account.id.empty()) {
            state.SkipWithError(("no account " + wanted + " in the overview").c_str());
            return;
        }
        chosen = account.id;
        const std::vector<Call> page = {
            {"history", "history", {{"account", account.id}, {"from", account.from}, {"to", day_text(w.today)}}},
            {"operations",
             "operations",
             {{"query", {{"start", account.from}, {"end", day_text(w.today)}, {"account", account.id}, {"limit", 50}}}}},
            {"snapshots", "snapshots", {{"account", account.id}}},
        };
        if (asked == Asked::settled) bench::settle(stand);
        const std::vector<std::string> names = asked == Asked::settled ? std::vector<std::string>{"visit", "repeat"}
                                                                         : std::vector<std::string>{"visit_at_once"};
        for (const std::string& name : names) {
            const Visit v = bench::visit(stand, page, next_id, state);
            if (state.error_occurred()) return;
            double last = 0;
            for (const auto& [call, ms] : v.wall_ms) last = std::max(last, ms);
            out[name] = Run{last, v.cpu_ms};
        }
    });
    return out;
}

void BM_AccountPage(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const ScannedWorld& w = bench::scanned_world(months);
    const std::map<std::string, std::string> accounts = {{"latest", ""}, {"balances", most_balances(w)}};
    std::printf("\n%d months, load average before: %s\n", months, bench::load_average().c_str());
    bench::scan_once(w, state);  // the file's pages warmed, the stand's database prepared
    // Ratios by account and call, one per round.
    std::map<std::string, std::vector<double>> ms, x, cpu, xc;
    std::map<std::string, std::string> names;
    int round = 1;
    for (auto _ : state) {
        const bool scan_first = round % 2 == 1;
        Run scan;
        if (scan_first) scan = bench::scan_once(w, state);
        std::map<std::string, std::map<std::string, Run>> starts;
        for (const auto& [kind, wanted] : accounts)
            for (const Asked asked : {Asked::settled, Asked::at_once})
                starts[kind].merge(one_start(w, wanted, asked, names[kind], state));
        if (!scan_first) scan = bench::scan_once(w, state);
        if (state.error_occurred()) return;
        for (const auto& [kind, calls] : starts)
            for (const auto& [call, r] : calls) {
                const std::string key = kind + "_" + call;
                ms[key].push_back(r.wall_ms);
                x[key].push_back(r.wall_ms / scan.wall_ms);
                cpu[key].push_back(r.cpu_ms);
                xc[key].push_back(r.cpu_ms / scan.cpu_ms);
            }
        ms["scan"].push_back(scan.wall_ms);
        cpu["scan"].push_back(scan.cpu_ms);
        ++round;
    }
    for (const auto& [kind, id] : names) std::printf("%s: %s\n", kind.c_str(), id.c_str());
    std::printf("%-18s %9s %8s %9s %8s\n", "page", "ms", "x_scan", "cpu_ms", "x_cpu");
    std::printf("%-18s %9.1f %8s %9.1f %8s\n", "scan", median(ms["scan"]), "", median(cpu["scan"]), "");
    for (const auto& [key, values] : x) {
        std::printf("%-18s %9.2f %8.4f %9.2f %8.4f\n", key.c_str(), median(ms[key]), median(values), median(cpu[key]),
                    median(xc[key]));
        state.counters[key + "_x_scan"] = median(values);
        state.counters[key + "_x_scan_cpu"] = median(xc[key]);
    }
    std::printf("load average after: %s\n", bench::load_average().c_str());
    std::fflush(stdout);
}

// The directory's first call on a fresh stand each round, once the stand has done the
// work its start leaves behind the first figures (`directory`, as the page visit), and
// right behind the first figures on another (`directory_at_once`, which also pays for
// the whole book the first figures no longer wait for): wall and processor time,
// medians; run 120 and 1,200 months in one run and divide.
void BM_FirstDirectory(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const ScannedWorld& w = bench::scanned_world(months);
    std::printf("\n%d months, load average before: %s\n", months, bench::load_average().c_str());
    std::map<std::string, std::vector<double>> ms, cpu;
    for (auto _ : state) {
        for (const Asked asked : {Asked::settled, Asked::at_once}) {
            const std::string name = asked == Asked::settled ? "directory" : "directory_at_once";
            bench::after_first_figures(stand_program(), w, state, [&](testing::RunningProgram& stand, const Visit&,
                                                                      int& next_id, auto) {
                if (asked == Asked::settled) bench::settle(stand);
                const Visit v = bench::visit(stand, {{"directory", "directory", json::object()}}, next_id, state);
                if (state.error_occurred()) return;
                ms[name].push_back(v.wall_ms.at("directory"));
                cpu[name].push_back(v.cpu_ms);
            });
            if (state.error_occurred()) return;
        }
    }
    for (const auto& [name, values] : ms) {
        std::printf("first %s %.1f ms, %.1f ms of processor time\n", name.c_str(), median(values), median(cpu[name]));
        state.counters[name + "_ms"] = median(values);
        state.counters[name + "_cpu_ms"] = median(cpu[name]);
    }
    std::printf("load average after: %s\n", bench::load_average().c_str());
    std::fflush(stdout);
}

// The busiest account by the database: the one with the most operations, and its first day.
Account busiest(const ScannedWorld& w) {
    store::Connection db = testing::must(store::schema::open(w.db));
    const auto rows = testing::must(store::query_rows<std::string, std::string>(
        db, "SELECT account, MIN(date) FROM operation GROUP BY account ORDER BY COUNT(*) DESC, account LIMIT 1"));
    return rows.empty() ? Account{} : Account{std::get<0>(rows.at(0)), std::get<1>(rows.at(0))};
}

// Right behind the first figures, the moment they arrive, each on a fresh stand of its
// own each round: the busiest account's whole-span history asked four times in a row; its
// page (that history, its feed's first 50 rows from its first day and its hand-entered
// balances, sent together) visited and again; the feed of every account over the whole
// span first and again; a search of it over all dates first and again. Each call's wall
// time from its send to its answer (a page's, to its last), divided by a whole-process
// scan's timed beside each round, first and second alternating; the medians of the
// rounds' ratios ("history_repeat" is the second history). The start's build of the
// whole book is under way when each first call is sent.
void BM_RightBehindFirstFigures(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const ScannedWorld& w = bench::scanned_world(months);
    const Account account = busiest(w);
    if (account.id.empty()) {
        state.SkipWithError("no operations");
        return;
    }
    std::printf("\n%d months, account %s from %s, load average before: %s\n", months, account.id.c_str(),
                account.from.c_str(), bench::load_average().c_str());
    bench::scan_once(w, state);
    const std::string today = day_text(w.today);
    const std::string first = day_text(w.first);
    const std::vector<Call> history = {
        {"history", "history", {{"account", account.id}, {"from", account.from}, {"to", today}}}};
    const std::vector<Call> page = {
        history.front(),
        {"operations",
         "operations",
         {{"query", {{"start", account.from}, {"end", today}, {"account", account.id}, {"limit", 50}}}}},
        {"snapshots", "snapshots", {{"account", account.id}}}};
    const std::vector<Call> feed = {{"feed", "operations", {{"query", {{"start", first}, {"end", today}, {"limit", 50}}}}}};
    const std::vector<Call> search = {
        {"search", "operations", {{"query", {{"start", first}, {"end", today}, {"text", "пятерочка"}, {"limit", 50}}}}}};
    // Each start's steps: what is reported, and the calls sent together.
    using Steps = std::vector<std::pair<std::string, const std::vector<Call>*>>;
    const std::vector<Steps> starts = {
        {{"history_first", &history}, {"history_repeat", &history}, {"history_third", &history}, {"history_fourth", &history}},
        {{"page_visit", &page}, {"page_repeat", &page}},
        {{"feed_first", &feed}, {"feed_repeat", &feed}},
        {{"search_first", &search}, {"search_repeat", &search}},
    };
    std::map<std::string, std::vector<double>> ms, x;
    int round = 1;
    for (auto _ : state) {
        const bool scan_first = round % 2 == 1;
        Run scan;
        if (scan_first) scan = bench::scan_once(w, state);
        std::map<std::string, double> took;
        for (const Steps& steps : starts) {
            bench::after_first_figures(stand_program(), w, state, [&](testing::RunningProgram& stand, const Visit&,
                                                                      int& next_id, auto) {
                for (const auto& [name, calls] : steps) {
                    const Visit v = bench::visit(stand, *calls, next_id, state);
                    if (state.error_occurred()) return;
                    double slowest = 0;
                    for (const auto& [call, wall] : v.wall_ms) slowest = std::max(slowest, wall);
                    took[name] = slowest;
                }
            });
            if (state.error_occurred()) return;
        }
        if (!scan_first) scan = bench::scan_once(w, state);
        if (state.error_occurred()) return;
        for (const auto& [name, wall] : took) {
            ms[name].push_back(wall);
            x[name].push_back(wall / scan.wall_ms);
        }
        ms["scan"].push_back(scan.wall_ms);
        ++round;
    }
    std::printf("%-16s %9s %8s\n", "call", "ms", "x_scan");
    std::printf("%-16s %9.1f\n", "scan", median(ms["scan"]));
    for (const auto& [name, ratios] : x) {
        std::printf("%-16s %9.2f %8.4f\n", name.c_str(), median(ms[name]), median(ratios));
        state.counters[name + "_x_scan"] = median(ratios);
    }
    std::printf("load average after: %s\n", bench::load_average().c_str());
    std::fflush(stdout);
}

BENCHMARK(BM_AccountPage)
    ->ArgName("months")
    ->Arg(120)
    ->Arg(1200)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_FirstDirectory)
    ->ArgName("months")
    ->Arg(120)
    ->Arg(1200)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_RightBehindFirstFigures)
    ->ArgName("months")
    ->Arg(120)
    ->Arg(1200)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvelin
