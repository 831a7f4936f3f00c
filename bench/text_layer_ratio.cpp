// The text layer against `pdftotext -layout` (poppler-utils) on the invented long
// statement at 1, 200 and 1,000 pages, each side a whole process reading the file and
// writing its text, as a user's import meets it. Every iteration is one pair, the side
// that goes first alternating; the figures are medians over the pairs of one run, so a
// busy moment of the shared machine falls on both sides alike. `x_pdftotext` is the
// median ratio of processor times (user + system of the child), `x_pdftotext_wall` the
// median ratio of wall times.
//
// The program is also its own "ours" side: `bench_text_layer_ratio --extract FILE`
// extracts the lines and writes them as `extract-lines` does, to standard output.
// Starting any process that loads the PDF reader (qpdf and the crypto libraries it
// links) costs most of what pdftotext takes for one page; the second benchmark times the
// text layer inside the running program, as an import meets it, against the same
// pdftotext process; the third starts this program and ends it at once, reading nothing:
// what loading its libraries alone costs against pdftotext reading the page.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "pdf/native/extract.hpp"
#include "support/long_statement.hpp"
#include "timing.hpp"

extern char** environ;

namespace {

using korvelin::bench::median;
using korvelin::bench::self_path;

constexpr int kPairs = 11;

struct Times {
    double wall_ms = 0;
    double cpu_ms = 0;
};

double ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the program with standard output sent to /dev/null; false when it fails.
bool run(const std::vector<std::string>& args, Times& times) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double started = now_ms();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    times.wall_ms = now_ms() - started;
    times.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The statement of that many pages, written once into the temp folder.
std::string statement_file(int pages) {
    static std::map<int, std::string> files;
    if (auto found = files.find(pages); found != files.end()) return found->second;
    const auto path = std::filesystem::temp_directory_path() /
                      ("korvelin-bench-statement-" + std::to_string(getpid()) + "-" + std::to_string(pages) + ".pdf");
    if (auto written = korvelin::testing::write_statement_pdf(korvelin::testing::long_statement(pages), path);
        !written) {
        std::cerr << written.error() << "\n";
        std::abort();
    }
    std::atexit([] {
        for (const auto& [pages, file] : files) std::filesystem::remove(file);
    });
    return files.emplace(pages, path.string()).first->second;
}

// The lines as `extract-lines` writes them: "page<TAB>y<TAB>x<TAB>text", numbers with six
// decimals.
std::string lines_text(const std::vector<korvelin::pdf::TextLine>& lines) {
    std::string out;
    char number[64];
    auto append_number = [&](double v) {
        auto written = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 6);
        out.append(number, written.ptr);
    };
    for (const auto& line : lines) {
        out += std::to_string(line.page);
        out += '\t';
        append_number(line.y);
        out += '\t';
        append_number(line.x);
        out += '\t';
        out += line.text;
        out += '\n';
    }
    return out;
}

// The "ours" side as its own process.
int extract(const char* path) {
    auto lines = korvelin::pdf::native::extract_lines(path);
    if (!lines) {
        std::cerr << lines.error() << "\n";
        return 1;
    }
    const std::string out = lines_text(*lines);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The text layer inside the running program, from the file to its lines.
bool extract_in_process(const std::string& file, Times& times) {
    const double wall = now_ms();
    const double cpu = thread_cpu_ms();
    auto lines = korvelin::pdf::native::extract_lines(file);
    if (!lines) return false;
    benchmark::DoNotOptimize(lines_text(*lines));
    times.cpu_ms = thread_cpu_ms() - cpu;
    times.wall_ms = now_ms() - wall;
    return true;
}

using Side = std::function<bool(Times&)>;

// One untimed run of each side, then one pair per iteration, the side that goes first
// alternating; the counters are medians over the pairs.
void measure_pairs(benchmark::State& state, const Side& ours, const Side& theirs) {
    Times warm;
    if (!ours(warm) || !theirs(warm)) {
        state.SkipWithError("a side failed (is poppler-utils installed?)");
        return;
    }
    std::vector<double> cpu_ratios, wall_ratios, our_cpu, their_cpu, our_wall, their_wall;
    bool ours_first = true;
    for (auto _ : state) {
        Times a, b;
        const bool ok = ours_first ? ours(a) && theirs(b) : theirs(b) && ours(a);
        if (!ok) {
            state.SkipWithError("a side failed");
            return;
        }
        ours_first = !ours_first;
        cpu_ratios.push_back(a.cpu_ms / b.cpu_ms);
        wall_ratios.push_back(a.wall_ms / b.wall_ms);
        our_cpu.push_back(a.cpu_ms);
        their_cpu.push_back(b.cpu_ms);
        our_wall.push_back(a.wall_ms);
        their_wall.push_back(b.wall_ms);
    }
    state.counters["pairs"] = static_cast<double>(cpu_ratios.size());
    state.counters["ours_ms"] = median(our_cpu);
    state.counters["pdftotext_ms"] = median(their_cpu);
    state.counters["ours_wall_ms"] = median(our_wall);
    state.counters["pdftotext_wall_ms"] = median(their_wall);
    state.counters["x_pdftotext"] = median(cpu_ratios);
    state.counters["x_pdftotext_wall"] = median(wall_ratios);
}

Side pdftotext_side(const std::string& file) {
    return [args = std::vector<std::string>{"pdftotext", "-layout", file, "/dev/null"}](Times& t) {
        return run(args, t);
    };
}

// Both sides whole processes.
void BM_TextLayerAgainstPdftotext(benchmark::State& state) {
    const std::string file = statement_file(static_cast<int>(state.range(0)));
    const std::vector<std::string> ours = {self_path(), "--extract", file};
    measure_pairs(state, [&](Times& t) { return run(ours, t); }, pdftotext_side(file));
}
BENCHMARK(BM_TextLayerAgainstPdftotext)->Arg(1)->Arg(200)->Arg(1000)->Iterations(kPairs)->Unit(benchmark::kMillisecond);

// The text layer as an import meets it, inside the running program, against pdftotext's
// whole process.
void BM_TextLayerInProgramAgainstPdftotext(benchmark::State& state) {
    const std::string file = statement_file(static_cast<int>(state.range(0)));
    measure_pairs(state, [&](Times& t) { return extract_in_process(file, t); }, pdftotext_side(file));
}
BENCHMARK(BM_TextLayerInProgramAgainstPdftotext)->Arg(1)->Arg(200)->Arg(1000)->Iterations(kPairs)->Unit(benchmark::kMillisecond);

// The floor under the whole-process figure at one page: this program started, its
// libraries loaded, and ended at once.
void BM_ProcessStartAgainstPdftotext(benchmark::State& state) {
    const std::string file = statement_file(static_cast<int>(state.range(0)));
    const std::vector<std::string> ours = {self_path(), "--start-only"};
    measure_pairs(state, [&](Times& t) { return run(ours, t); }, pdftotext_side(file));
}
BENCHMARK(BM_ProcessStartAgainstPdftotext)->Arg(1)->Iterations(kPairs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--extract") return extract(argv[2]);
    if (argc == 2 && std::string(argv[1]) == "--start-only") return 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
