// The text layer against `pdftotext -layout` (poppler-utils) on the invented long
// statement at 1, 200 and 1,000 pages, each side a whole process reading the file.
// Every iteration is one pair, the side that goes first alternating; the figures are
// medians over the pairs of one run, so a busy moment of the shared machine falls on
// both sides alike. `x_pdftotext` is the median ratio of processor times (user + system
// of the child), `x_pdftotext_wall` the median ratio of wall times; `*_minflt` are the
// children's median page faults and `*_peak_mb` their largest peak resident memory.
//
// The program is also its own "ours" side: `bench_text_layer_ratio --extract FILE`
// extracts the lines as an import does and writes nothing (pdftotext writes to
// /dev/null). The second benchmark runs the `extract-lines` tool the same way, its lines
// written to /dev/null. Starting any process that loads the PDF reader (qpdf and the
// crypto libraries it links) costs most of what pdftotext takes for one page; the third
// benchmark times the text layer inside the running program against the same pdftotext
// process; the fourth starts this program and ends it at once, reading nothing: what
// loading its libraries alone costs against pdftotext reading the page.
//
// With `--busy N` (before the benchmark's own flags) N busy loops run beside both sides
// for the whole run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "pdf/native/extract.hpp"
#include "support/long_statement.hpp"
#include "process_pairs.hpp"
#include "timing.hpp"

extern char** environ;

namespace {

using korvelin::bench::alternate_pairs;
using korvelin::bench::Run;
using korvelin::bench::self_path;

constexpr int kPairs = 11;

double ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the program with standard output sent to /dev/null and waits for it; false when
// it fails. `usage` is the child's own.
bool run_quiet(const std::vector<std::string>& args, rusage& usage) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    usage = rusage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One run of the program; one that fails skips the benchmark.
Run run(const std::vector<std::string>& args, benchmark::State& state) {
    const double started = now_ms();
    rusage usage{};
    if (!run_quiet(args, usage)) state.SkipWithError((args.front() + " failed (is poppler-utils installed?)").c_str());
    return Run{now_ms() - started, ms(usage.ru_utime) + ms(usage.ru_stime),
               static_cast<double>(usage.ru_minflt + usage.ru_majflt)};
}

// `--peak PROGRAM ARGS…`: runs the program as `run` does and prints its peak resident
// memory in kibibytes. A child started by vfork inherits its parent's high-water mark,
// so the peak is taken in this small fresh process, not in the benchmark that holds the
// statements.
int print_peak(const std::vector<std::string>& args) {
    rusage usage{};
    if (!run_quiet(args, usage)) return 1;
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

// The program's peak resident memory in megabytes, measured by `--peak`; 0 when it fails.
double peak_mb(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return 0;
    std::vector<std::string> all = {self_path(), "--peak"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
    long kib = 0;
    std::from_chars(text.data(), text.data() + text.size(), kib);
    return static_cast<double>(kib) / 1024;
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

// The "ours" side as its own process: the lines held as an import holds them, written
// nowhere.
int extract(const char* path) {
    auto lines = korvelin::pdf::native::extract_lines(path);
    if (!lines) {
        std::cerr << lines.error() << "\n";
        return 1;
    }
    benchmark::DoNotOptimize(lines->data());
    return 0;
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The text layer inside the running program, from the file to its lines; its page
// faults are the benchmark's own and not counted.
Run extract_in_process(const std::string& file, benchmark::State& state) {
    const double wall = now_ms();
    const double cpu = thread_cpu_ms();
    auto lines = korvelin::pdf::native::extract_lines(file);
    if (!lines) state.SkipWithError(lines.error().c_str());
    else benchmark::DoNotOptimize(lines->data());
    return Run{now_ms() - wall, thread_cpu_ms() - cpu};
}

// Pairs of our side and pdftotext, then the peak of each program given (none for a side
// inside this process).
void measure_pairs(benchmark::State& state, const std::function<Run()>& ours, const std::vector<std::string>& theirs,
                   const std::vector<std::string>& our_program) {
    alternate_pairs(state, ours, [&] { return run(theirs, state); },
                    {"ours_wall_ms", "pdftotext_wall_ms", "x_pdftotext_wall", "ours_ms", "pdftotext_ms", "x_pdftotext",
                     "ours_minflt", "pdftotext_minflt"});
    if (!our_program.empty()) state.counters["ours_peak_mb"] = peak_mb(our_program);
    state.counters["pdftotext_peak_mb"] = peak_mb(theirs);
}

std::vector<std::string> pdftotext_program(const std::string& file) {
    return {"pdftotext", "-layout", file, "/dev/null"};
}

// Both sides whole processes.
void measure_programs(benchmark::State& state, const std::vector<std::string>& ours, const std::string& file) {
    measure_pairs(state, [&] { return run(ours, state); }, pdftotext_program(file), ours);
}

// Both sides whole processes.
void BM_TextLayerAgainstPdftotext(benchmark::State& state) {
    const std::string file = statement_file(static_cast<int>(state.range(0)));
    measure_programs(state, {self_path(), "--extract", file}, file);
}
BENCHMARK(BM_TextLayerAgainstPdftotext)->Arg(1)->Arg(200)->Arg(1000)->Iterations(kPairs)->Unit(benchmark::kMillisecond);

// The `extract-lines` tool, its lines written to /dev/null, against the same pdftotext.
void BM_ExtractLinesToolAgainstPdftotext(benchmark::State& state) {
    const std::string file = statement_file(static_cast<int>(state.range(0)));
    measure_programs(state, {KORVELIN_EXTRACT_LINES, file}, file);
}
BENCHMARK(BM_ExtractLinesToolAgainstPdftotext)->Arg(1)->Arg(200)->Arg(1000)->Iterations(kPairs)->Unit(benchmark::kMillisecond);

// The text layer as an import meets it, inside the running program, against pdftotext's
// whole process.
void BM_TextLayerInProgramAgainstPdftotext(benchmark::State& state) {
    const std::string file = statement_file(static_cast<int>(state.range(0)));
    measure_pairs(state, [&] { return extract_in_process(file, state); }, pdftotext_program(file), {});
}
BENCHMARK(BM_TextLayerInProgramAgainstPdftotext)->Arg(1)->Arg(200)->Arg(1000)->Iterations(kPairs)->Unit(benchmark::kMillisecond);

// The floor under the whole-process figure at one page: this program started, its
// libraries loaded, and ended at once.
void BM_ProcessStartAgainstPdftotext(benchmark::State& state) {
    const std::string file = statement_file(static_cast<int>(state.range(0)));
    measure_programs(state, {self_path(), "--start-only"}, file);
}
BENCHMARK(BM_ProcessStartAgainstPdftotext)->Arg(1)->Iterations(kPairs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--extract") return extract(argv[2]);
    if (argc == 2 && std::string(argv[1]) == "--start-only") return 0;
    if (argc >= 3 && std::string(argv[1]) == "--peak") return print_peak(std::vector<std::string>(argv + 2, argv + argc));
    int busy = 0;
    if (argc >= 3 && std::string(argv[1]) == "--busy") {
        auto [end, ec] = std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), busy);
        if (ec != std::errc() || *end != '\0' || busy < 0 || busy > 64) {
            std::cerr << "--busy N: от 0 до 64 циклов\n";
            return 2;
        }
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        const korvelin::bench::BusyLoops loops(busy);
        benchmark::AddCustomContext("busy_loops", std::to_string(loops.started()));
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
