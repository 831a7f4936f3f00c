// What the book keeps of the whole span, against a whole-process scan of the same
// database (`operation-scan`, bench/scan) timed beside each start of the stand, first and
// second alternating. Every start is a fresh stand on a copy of the world (today its last
// operation day) that draws the first figures (the month's overview and its latest eight
// operations, sent together), then, one call at a time:
//   feed_all        the feed over all dates (its first 300 rows), first and repeated;
//   (a write)       an account renamed, as the directory does; then the page's reload:
//   reload          the month's overview and the feed over all dates, sent together;
//   search          the feed over all dates searched for «ПЕРЕВОД», first after the
//                   write (the folded texts are made then) and repeated;
//   history         the longest account's balance history over its whole span, first
//                   and repeated.
// Each call's wall time runs from its send to its answer's arrival, its processor time is
// the stand's (every thread); both are divided by the scan's, and the figures are the
// medians of the starts' ratios. Beside them: the stand's peak memory at the end.
//
// With KORVELIN_STAND_BEFORE naming an earlier build's stand, each start also runs that
// stand through the same calls, the two alternating: its first figures and peak memory
// are printed beside this one's, as ratios of the pairs; and the first figures alone are
// timed against it in eleven alternating pairs (BM_FirstFiguresAgainstBefore).
//
//   KORVELIN_WORLD_1M=/work/worlds/large1200 KORVELIN_WORLD_100K=/work/worlds/large120
//   KORVELIN_STAND_BEFORE=/path/to/earlier/korvelin-stand build-bench/bench/bench_whole_span_kept
// (the three variables set in the benchmark's environment).
//
// The worlds are copied into temp folders (the write goes into the copy); a world not
// named is made here.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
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
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using bench::Call;
using bench::median;
using bench::Run;
using bench::Visit;
using nlohmann::json;

using World = bench::ScannedWorld;

std::string day_text(Day d) { return notation::day_text(d); }

json all_dates(const World& w, std::optional<std::string> text = std::nullopt) {
    json query = {{"start", day_text(w.first)}, {"end", day_text(w.today)}, {"limit", 300}};
    if (text) query["text"] = *text;
    return {{"query", query}};
}

// What one start measured: each call's wall and processor time, the first figures'
// wall time from the start, and the peak memory at the end.
struct Start {
    Run scan;
    double figures_ms = 0;
    std::map<std::string, Run> calls;
    double peak_mb = 0;
};

const std::vector<std::string>& call_names() {
    static const std::vector<std::string> names = {"feed_all_first", "feed_all_repeat", "reload",        "search_first",
                                                   "search_repeat",  "history_first",   "history_repeat"};
    return names;
}

Start one_start(const std::string& stand_program, const World& w, int round, benchmark::State& state) {
    Start s;
    bench::after_first_figures(stand_program, w, state, [&](testing::RunningProgram& stand, const Visit& figures,
                                                            int& next_id, auto started) {
        s.figures_ms = bench::ms_since(started);
        const Day month = day::from_ymd(static_cast<int>(w.today.year()), static_cast<unsigned>(w.today.month()), 1);
        const json period = {{"start", day_text(month)}, {"end", day_text(w.today)}};
        // The account whose data starts first, as its row in the sidebar opens it.
        std::string account, from;
        for (const json& a : figures.answers.at("overview")["accounts"])
            if (a["data_from"].is_string() && (account.empty() || a["data_from"].get<std::string>() < from)) {
                account = a["id"];
                from = a["data_from"];
            }
        auto timed = [&](const std::string& name, std::vector<Call> calls) {
            if (state.error_occurred()) return;
            const Visit v = bench::visit(stand, calls, next_id, state);
            double last = 0;
            for (const auto& [call, ms] : v.wall_ms) last = std::max(last, ms);
            s.calls[name] = Run{last, v.cpu_ms};
        };
        timed("feed_all_first", {{"feed", "operations", all_dates(w)}});
        timed("feed_all_repeat", {{"feed", "operations", all_dates(w)}});
        const json rename = {
            {"edit", {{"op", "rename_account"}, {"folder", account}, {"name", "Счёт " + std::to_string(round)}}}};
        (void)bench::visit(stand, {{"write", "registry_edit", rename}}, next_id, state);
        timed("reload", {{"overview", "overview", period}, {"feed", "operations", all_dates(w)}});
        timed("search_first", {{"search", "operations", all_dates(w, "ПЕРЕВОД")}});
        timed("search_repeat", {{"search", "operations", all_dates(w, "ПЕРЕВОД")}});
        const json history = {{"account", account}, {"from", from}, {"to", day_text(w.today)}};
        timed("history_first", {{"history", "history", history}});
        timed("history_repeat", {{"history", "history", history}});
        s.peak_mb = bench::status_mb(stand.pid(), "VmHWM");
    });
    return s;
}

void BM_WholeSpanKept(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const World& w = bench::scanned_world(months);
    const char* before_program = std::getenv("KORVELIN_STAND_BEFORE");
    const bool with_before = before_program && *before_program;
    std::printf("\n%d months, load average before: %s\n", months, bench::load_average().c_str());
    bench::scan_once(w, state);  // the file's pages warmed, the stand's database prepared
    one_start(KORVELIN_STAND, w, 0, state);
    std::vector<Start> starts, befores;
    int round = 1;
    for (auto _ : state) {
        Start s, b;
        const bool scan_first = round % 2 == 1;
        Run scan;
        if (scan_first) scan = bench::scan_once(w, state);
        if (with_before && !scan_first) b = one_start(before_program, w, round, state);
        s = one_start(KORVELIN_STAND, w, round, state);
        if (with_before && scan_first) b = one_start(before_program, w, round, state);
        if (!scan_first) scan = bench::scan_once(w, state);
        if (state.error_occurred()) return;
        s.scan = scan;
        b.scan = scan;
        starts.push_back(std::move(s));
        if (with_before) befores.push_back(std::move(b));
        ++round;
    }
    std::printf("%-16s %9s %8s %9s %8s\n", "call", "ms", "x_scan", "cpu_ms", "x_cpu");
    std::vector<double> scan_ms, scan_cpu;
    for (const Start& s : starts) {
        scan_ms.push_back(s.scan.wall_ms);
        scan_cpu.push_back(s.scan.cpu_ms);
    }
    std::printf("%-16s %9.1f %8s %9.1f %8s\n", "scan", median(scan_ms), "", median(scan_cpu), "");
    for (const std::string& name : call_names()) {
        std::vector<double> ms, x, cpu, xc;
        for (const Start& s : starts) {
            const Run& r = s.calls.at(name);
            ms.push_back(r.wall_ms);
            x.push_back(r.wall_ms / s.scan.wall_ms);
            cpu.push_back(r.cpu_ms);
            xc.push_back(r.cpu_ms / s.scan.cpu_ms);
        }
        std::printf("%-16s %9.2f %8.4f %9.2f %8.4f\n", name.c_str(), median(ms), median(x), median(cpu), median(xc));
        state.counters[name + "_x_scan"] = median(x);
        state.counters[name + "_x_scan_cpu"] = median(xc);
    }
    std::vector<double> figures, peak;
    for (const Start& s : starts) {
        figures.push_back(s.figures_ms);
        peak.push_back(s.peak_mb);
    }
    std::printf("first figures %.1f ms, peak %.0f MB\n", median(figures), median(peak));
    state.counters["figures_ms"] = median(figures);
    state.counters["peak_mb"] = median(peak);
    if (with_before) {
        std::vector<double> figures_x, before_figures, before_peak, peak_growth;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            figures_x.push_back(starts[i].figures_ms / befores[i].figures_ms);
            before_figures.push_back(befores[i].figures_ms);
            before_peak.push_back(befores[i].peak_mb);
            peak_growth.push_back(starts[i].peak_mb - befores[i].peak_mb);
        }
        std::printf("before: first figures %.1f ms (this / before %.3f), peak %.0f MB (this - before %+.0f MB)\n",
                    median(before_figures), median(figures_x), median(before_peak), median(peak_growth));
        std::printf("%-16s %9s %9s\n", "before's call", "ms", "cpu_ms");
        for (const std::string& name : call_names()) {
            std::vector<double> ms, cpu;
            for (const Start& b : befores) {
                ms.push_back(b.calls.at(name).wall_ms);
                cpu.push_back(b.calls.at(name).cpu_ms);
            }
            std::printf("%-16s %9.2f %9.2f\n", name.c_str(), median(ms), median(cpu));
        }
        state.counters["figures_x_before"] = median(figures_x);
        state.counters["peak_mb_over_before"] = median(peak_growth);
    }
    std::printf("load average after: %s\n", bench::load_average().c_str());
    std::fflush(stdout);
}

// The start's first figures alone, this stand against the earlier one named by
// KORVELIN_STAND_BEFORE, in alternating pairs: wall time from the start and the stand's
// processor time when both answers are in.
void BM_FirstFiguresAgainstBefore(benchmark::State& state) {
    const int months = static_cast<int>(state.range(0));
    const World& w = bench::scanned_world(months);
    const char* before_program = std::getenv("KORVELIN_STAND_BEFORE");
    if (!before_program || !*before_program) {
        state.SkipWithError("KORVELIN_STAND_BEFORE names no earlier stand");
        return;
    }
    const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
    const std::string data = std::filesystem::path(w.db).parent_path().parent_path().string();
    const Day month = day::from_ymd(static_cast<int>(w.today.year()), static_cast<unsigned>(w.today.month()), 1);
    const json period = {{"start", day_text(month)}, {"end", day_text(w.today)}};
    auto figures = [&](const std::string& program) {
        const auto started = std::chrono::steady_clock::now();
        testing::RunningProgram stand(program, environment, {"--data", data, "--today", day_text(w.today)});
        int next_id = 1;
        const Visit v = bench::visit(
            stand,
            {{"overview", "overview", period},
             {"latest", "operations", {{"query", {{"start", day_text(month)}, {"end", day_text(w.today)}, {"limit", 8}}}}}},
            next_id, state);
        Run r{bench::ms_since(started), bench::process_cpu_ms(stand.pid())};
        stand.finish();
        return r;
    };
    std::printf("\n%d months, load average before: %s\n", months, bench::load_average().c_str());
    bench::alternate_pairs(
        state, [&] { return figures(KORVELIN_STAND); }, [&] { return figures(before_program); },
        {"figures_ms", "before_ms", "x", "figures_cpu_ms", "before_cpu_ms", "x_cpu"});
    std::printf("load average after: %s\n", bench::load_average().c_str());
}

BENCHMARK(BM_WholeSpanKept)
    ->ArgName("months")
    ->Arg(120)
    ->Arg(1200)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FirstFiguresAgainstBefore)
    ->ArgName("months")
    ->Arg(120)
    ->Arg(1200)
    ->Iterations(11)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvelin
