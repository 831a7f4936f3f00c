// Start to first figures: the program started anew on the large world stretched to 120
// months (about 100,000 operations) until the overview's capital is drawn, seen through
// the shell tests' page driver, paired with the program started on an empty data folder
// until its page's load finished. Twice: offline (the central bank's address refuses
// connections) and with a loopback central bank whose rates are new at every start, so
// the start-up refresh stores them and the book is built again. The pairs alternate
// which goes first; the figures are the medians of the per-pair ratios and times, wall
// clock from the spawn to the child's line.
//
// The capital counts as drawn once a frame after it was painted, and the load's end
// needs no frame at all; so the empty folder's start also goes on until its own first
// screen is drawn the same way, and `x_empty_drawn` pairs the two drawn moments: what
// separates them is the program's work, not the window's first frame. Needs a display:
//
//   xvfb-run -a bench_start_to_figures
//   bench_start_to_figures --child capital|loaded SITE   (the program, started by it)
#include <benchmark/benchmark.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cbr/site.hpp"
#include "commands/app.hpp"
#include "context/configuration.hpp"
#include "page_driver.hpp"
#include "refresh_at_start.hpp"
#include "router.hpp"
#include "shell/bridge.hpp"
#include "shell/main_window.hpp"
#include "shell/painting.hpp"
#include "shell/web_windows.hpp"
#include "program_start.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "support/fake_cbr.hpp"
#include "support/seeded_world.hpp"
#include "support/serving_program.hpp"
#include "support/temp_dir.hpp"
#include "timing.hpp"

namespace korvelin {
namespace {

using bench::median;
using bench::self_path;

// Resolves once the capital figure has text and the frame after it was painted.
constexpr const char* kCapitalDrawn = R"JS(
const drawn = () => {
  const figure = document.querySelector('.capital-figure');
  return figure !== null && figure.textContent.trim() !== '';
};
if (!drawn()) {
  await new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      if (drawn()) { watch.disconnect(); resolve(); }
    });
    watch.observe(document.documentElement, { childList: true, subtree: true, characterData: true });
  });
}
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return document.querySelector('.capital-figure').textContent;
)JS";

// Resolves once the page has drawn its first screen, whichever it is, as above.
constexpr const char* kScreenDrawn = R"JS(
const drawn = () => (document.getElementById('root')?.childElementCount ?? 0) > 0;
if (!drawn()) {
  await new Promise((resolve) => {
    const watch = new MutationObserver(() => {
      if (drawn()) { watch.disconnect(); resolve(); }
    });
    watch.observe(document.documentElement, { childList: true, subtree: true });
  });
}
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return 'drawn';
)JS";

// The program's own start (app/main.cpp) up to the awaited moment; then a line and the
// end, without the static destructors, as the program itself ends (the start's worker
// may still be busy). The empty folder's start writes a second line once its screen is
// drawn.
int child(bool capital, const std::string& site) {
    shell::choose_painting();
    // As the program: its configuration read once from the environment its parent set.
    const commands::App app = main::start_program({.env = context::process_environment(),
                                                   .today = std::nullopt,
                                                   .emit = shell::emit,
                                                   .windows = shell::web_windows(),
                                                   .updater = nullptr,
                                                   .broker = {},
                                                   .ahead = main::Ahead::book_and_history});
    shell::StartOptions options{.data_dir = app.context.data.root,
                                .writer = app.context.writer,
                                .router = main::router_for(app),
                                .on_ready = [app, site] {
                                    main::setup_and_reload(app, cbr::Site{.base = site, .extra_ca_file = {}});
                                },
                                .on_close_request = {}};
    if (Status started = shell::start(std::move(options)); !started) {
        std::fprintf(stderr, "start: %s\n", started.error().c_str());
        _exit(1);
    }
    testing::LoadWatch loads(shell::main_web_view());
    if (!loads.wait_finished(1, std::chrono::minutes(2))) {
        std::fprintf(stderr, "load: %s\n", loads.failure.c_str());
        _exit(1);
    }
    std::string seen = "loaded";
    if (capital) {
        Result<std::string> figure = testing::call_in_page(shell::main_web_view(), kCapitalDrawn, std::chrono::minutes(2));
        if (!figure) {
            std::fprintf(stderr, "capital: %s\n", figure.error().c_str());
            _exit(1);
        }
        seen = *figure;
    }
    std::printf("%s\n", seen.c_str());
    std::fflush(stdout);
    if (!capital) {
        Result<std::string> drawn = testing::call_in_page(shell::main_web_view(), kScreenDrawn, std::chrono::minutes(2));
        if (!drawn) {
            std::fprintf(stderr, "screen: %s\n", drawn.error().c_str());
            _exit(1);
        }
        std::printf("drawn\n");
        std::fflush(stdout);
    }
    std::fflush(stderr);
    _exit(0);
}

struct ChildTimes {
    double first = 0;  // to the child's line: the capital drawn, or the load finished
    double drawn = 0;  // the empty folder's start only: to its screen drawn
};

// Milliseconds from the spawn to the child's lines; a child that ends without them fails
// the benchmark.
ChildTimes run_child(benchmark::State& state, const std::string& data_dir, bool capital, const std::string& site) {
    ::setenv("KORVELIN_DATA", data_dir.c_str(), 1);
    const auto started = std::chrono::steady_clock::now();
    auto since_start = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    testing::ServingProgram program(self_path(), {"--child", capital ? "capital" : "loaded", site});
    ChildTimes times{.first = since_start()};
    if (program.first_line().empty()) state.SkipWithError("the program gave no line");
    if (!capital) {
        if (program.next_line() != "drawn") state.SkipWithError("the empty folder's screen was not drawn");
        times.drawn = since_start();
    }
    return times;
}

// The world's last rate of the dollar made different at every start: the refresh then
// stores it, empties the cached book and has it built again.
void new_rate(testing::FakeCbr& cbr, int round) {
    const std::string value = "90," + std::to_string(1000 + round % 9000);
    cbr.set_dynamic("R01235", testing::cbr_dynamic_xml("R01235", {{"31.12.2033", "1", value}}));
}

void BM_StartToFirstFigures(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    const bool with_bank = state.range(0) == 1;
    const int months = 120;
    const std::string world = testing::large_world_db(months).parent_path().parent_path().string();
    testing::FakeCbr cbr;
    // Nothing listens on port 1 of the loopback: every request is refused at once.
    const std::string site = with_bank ? cbr.site().base : "http://127.0.0.1:1";
    int round = 0;
    auto world_run = [&] {
        if (with_bank) new_rate(cbr, round);
        return run_child(state, world, true, site).first;
    };
    auto empty_run = [&] {
        testing::TempDir empty;
        return run_child(state, empty.path().string(), false, site);
    };
    // Untimed: the world's first start prepares its database and web data.
    world_run();
    empty_run();
    std::vector<double> ratios, drawn_ratios, worlds, empties, empties_drawn;
    for (auto _ : state) {
        double w = 0;
        ChildTimes e;
        ++round;
        if (round % 2 == 0) {
            w = world_run();
            e = empty_run();
        } else {
            e = empty_run();
            w = world_run();
        }
        ratios.push_back(w / e.first);
        drawn_ratios.push_back(w / e.drawn);
        worlds.push_back(w);
        empties.push_back(e.first);
        empties_drawn.push_back(e.drawn);
    }
    state.counters["capital_ms"] = median(worlds);
    state.counters["empty_loaded_ms"] = median(empties);
    state.counters["x_empty"] = median(ratios);
    state.counters["empty_drawn_ms"] = median(empties_drawn);
    state.counters["x_empty_drawn"] = median(drawn_ratios);
}

BENCHMARK(BM_StartToFirstFigures)
    ->ArgName("bank")
    ->Arg(0)
    ->Arg(1)
    // Starts vary by tens of milliseconds: a median of nine pairs moves by ±0.05 from run
    // to run, one of 21 by about half that.
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvelin

int main(int argc, char** argv) {
    korvelin::main::begin_process();
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return korvelin::child(std::strcmp(argv[2], "capital") == 0, argv[3]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
