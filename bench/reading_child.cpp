// The reading child as the program starts it, against its yardsticks, in alternating
// pairs (process_pairs.hpp; medians of the pairs' ratios, wall and processor time):
// - its start: the child started from this process's memory file, as every read starts
//   it, and ended at once, reading nothing; against a process of the extract-lines file
//   started and ended at once (its libraries loaded: what the child was when it was that
//   tool's own file);
// - one page read through it, the invented one-page statement: the child's reading and
//   this process's decoding of its answer, against one `pdftotext -layout` process
//   (poppler-utils) and one extract-lines process on the same file.
// Processor time is the child's (user + system), and for a read this thread's beside it.
// Goals on a quiet machine: the start ≤ 1.5× the extract-lines file's, the read ≤ 1.5×
// pdftotext's processor time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "process_pairs.hpp"
#include "shell/pdf_child.hpp"
#include "shell/reading_start.hpp"
#include "support/long_statement.hpp"
#include "support/temp_dir.hpp"
#include "timing.hpp"

extern char** environ;

namespace {

using namespace korvelin;
using bench::Run;

constexpr int kPairs = 21;

double ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double since_ms(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

// The child's run: waited for, its own processor time and page faults.
Run waited(pid_t pid, std::chrono::steady_clock::time_point started) {
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
    }
    return Run{since_ms(started), ms(usage.ru_utime) + ms(usage.ru_stime),
               static_cast<double>(usage.ru_minflt + usage.ru_majflt)};
}

// A program on disk, its output to /dev/null, whatever its exit code.
Run program_run(const std::vector<std::string>& arguments, benchmark::State& state) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto started = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        state.SkipWithError((arguments.front() + " did not start").c_str());
        return Run{};
    }
    return waited(pid, started);
}

// The reading child started as every read starts it, with nothing to read: it ends as
// soon as its program runs.
Run child_start(benchmark::State& state) {
    const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int null_out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const shell::ChildStart start{.input = null_in,
                                  .output = null_out,
                                  .arguments = {shell::kReadingChildName, shell::kReadingMode},
                                  .environment = {}};
    const auto started = std::chrono::steady_clock::now();
    const Result<pid_t> pid = shell::start_reading_child(start);
    ::close(null_in);
    ::close(null_out);
    if (!pid) {
        state.SkipWithError(pid.error().c_str());
        return Run{};
    }
    return waited(*pid, started);
}

// One read through the reading child, with this thread's decoding.
Run child_read(const std::string& file, benchmark::State& state) {
    const double cpu_before = bench::children_cpu_ms() + bench::cpu_ms();
    const double faults_before = bench::children_faults();
    const auto started = std::chrono::steady_clock::now();
    const auto lines = shell::read_pdf_in_child(pdf::PdfFile{file, std::nullopt}, {std::nullopt});
    const double wall = since_ms(started);
    if (!lines) state.SkipWithError(lines.error().c_str());
    return Run{wall, bench::children_cpu_ms() + bench::cpu_ms() - cpu_before, bench::children_faults() - faults_before};
}

const std::string& one_page_file() {
    static const testing::TempDir dir;
    static const std::string file = [] {
        const std::filesystem::path path = dir.path() / "one-page.pdf";
        if (!testing::write_statement_pdf(testing::long_statement(1), path)) std::abort();
        return path.string();
    }();
    return file;
}

void BM_ChildStartAgainstExtractLinesStart(benchmark::State& state) {
    // The memory file is written once a process, before any pair.
    if (!shell::reading_program()) {
        state.SkipWithError("no reading program");
        return;
    }
    bench::alternate_pairs(state, [&] { return child_start(state); },
                           [&] { return program_run({KORVELIN_EXTRACT_LINES}, state); },
                           {"child_ms", "extract_lines_ms", "x_extract_lines_wall", "child_cpu_ms", "extract_lines_cpu_ms",
                            "x_extract_lines", "child_faults", "extract_lines_faults"});
}
BENCHMARK(BM_ChildStartAgainstExtractLinesStart)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OnePageReadAgainstPdftotext(benchmark::State& state) {
    const std::string& file = one_page_file();
    bench::alternate_pairs(state, [&] { return child_read(file, state); },
                           [&] { return program_run({"/usr/bin/pdftotext", "-layout", file, "/dev/null"}, state); },
                           {"read_ms", "pdftotext_ms", "x_pdftotext_wall", "read_cpu_ms", "pdftotext_cpu_ms",
                            "x_pdftotext", "read_faults", "pdftotext_faults"});
}
BENCHMARK(BM_OnePageReadAgainstPdftotext)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OnePageReadAgainstExtractLines(benchmark::State& state) {
    const std::string& file = one_page_file();
    bench::alternate_pairs(state, [&] { return child_read(file, state); },
                           [&] { return program_run({KORVELIN_EXTRACT_LINES, file}, state); },
                           {"read_ms", "extract_lines_ms", "x_extract_lines_wall", "read_cpu_ms", "extract_lines_cpu_ms",
                            "x_extract_lines", "read_faults", "extract_lines_faults"});
}
BENCHMARK(BM_OnePageReadAgainstExtractLines)->Iterations(kPairs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
