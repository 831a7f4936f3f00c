// Crafted PDFs of a few kilobytes that make the PDF reader take gigabytes and minutes,
// each read as the program reads a statement: in the reading child under its limits.
// For each file: the refusal (the label), the wall
// time (`wall_s`), the child's processor time (`cpu_s`, user + system from
// RUSAGE_CHILDREN), the child's peak resident memory (`child_peak_mb`, RUSAGE_CHILDREN's
// largest) and how much this process's resident memory grew (`parent_growth_mb`).
// RUSAGE_CHILDREN's largest is over every child this process has had: for each file's
// own, run one benchmark a process (--benchmark_filter).
// Goals on a quiet machine: every child at most 600 MB, every parent growth at most
// 150 MB, every file at most 30 s of wall time.
//
// Then the longest honest statements read the same way, over the import's three bands,
// and an ordinary one-page statement (at most 1 s).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "parsers/domrf_archive.hpp"
#include "shell/pdf_child.hpp"
#include "support/crafted_pdf.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/yandex_statement.hpp"

namespace {

using namespace korvelin;

long status_kb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    }
    return 0;
}

long resident_kb() { return status_kb("VmRSS:"); }

// The process's peak resident memory starts again from what it holds now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

void read_once(benchmark::State& state, const std::filesystem::path& file, const pdf::Bands& bands = {std::nullopt}) {
    for (auto _ : state) {
        rusage before{};
        ::getrusage(RUSAGE_CHILDREN, &before);
        reset_peak();
        const long resident = resident_kb();
        const auto started = std::chrono::steady_clock::now();
        const Result<pdf::BandLines> lines = shell::read_pdf_in_child(pdf::PdfFile{file, std::nullopt}, bands);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        rusage after{};
        ::getrusage(RUSAGE_CHILDREN, &after);
        state.counters["wall_s"] = wall;
        state.counters["cpu_s"] = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                                  seconds(before.ru_stime);
        state.counters["child_peak_mb"] = static_cast<double>(after.ru_maxrss) / 1024.0;
        state.counters["parent_growth_mb"] = static_cast<double>(status_kb("VmHWM:") - resident) / 1024.0;
        std::size_t count = 0;
        if (lines)
            for (const auto& band : *lines) count += band.size();
        state.SetLabel(lines ? std::to_string(count) + " lines" : lines.error());
    }
}

testing::TempDir& folder() {
    static testing::TempDir dir;
    return dir;
}

std::filesystem::path written(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = folder().path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void BM_CraftedFile(benchmark::State& state) {
    const testing::CraftedFile crafted = testing::crafted_files().at(static_cast<std::size_t>(state.range(0)));
    const std::filesystem::path file = written(crafted.name, testing::crafted_pdf(crafted.kind));
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
    read_once(state, file);
}
BENCHMARK(BM_CraftedFile)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// 1,350,000 lines of one glyph from a few kilobytes: refused by the answer's line bound.
void BM_ManyLines(benchmark::State& state) {
    const std::filesystem::path file = written("строки.pdf", testing::many_lines_pdf(150, 9'000));
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
    read_once(state, file);
}
BENCHMARK(BM_ManyLines)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Lines of one glyph that stands for many letters «Ж» (two bytes each), from a few
// kilobytes: pages × lines a page × letters a glyph. 4 × 8,000 lines of 1,000 letters
// hold 64,000,000 bytes, just within the answer's text bound, and are read; 12 × 8,000
// pass it; 150 × 9,000 would be 2.7 GB. 170 × 9,400 lines of 20 letters come near both
// bounds at once (1,598,000 lines, 63.9 MB): the most the parent holds.
void BM_LongLines(benchmark::State& state) {
    const auto pages = static_cast<std::size_t>(state.range(0));
    const auto lines = static_cast<std::size_t>(state.range(1));
    const auto letters = static_cast<std::size_t>(state.range(2));
    const std::filesystem::path file = written("длинные строки.pdf", testing::long_lines_pdf(pages, lines, letters));
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
    read_once(state, file);
}
BENCHMARK(BM_LongLines)
    ->Args({4, 8'000, 1'000})
    ->Args({12, 8'000, 1'000})
    ->Args({150, 9'000, 1'000})
    ->Args({170, 9'400, 20})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The longest honest statements: the T-Bank one at the text layer's glyph bound, the
// Yandex one at its work bound.
testing::Layout longest_honest(std::int64_t which) {
    return which == 0 ? testing::long_tbank_statement(testing::kTBankPagesAtGlyphBound)
                      : testing::long_yandex_statement(testing::kYandexPagesAtWorkBound);
}

// Each read over the three bands an import asks for: what the parent holds for it,
// beside what an answer at both bounds makes it hold. The memory its making took is given
// back first, so the reading's own pages count.
void BM_LongestHonestStatement(benchmark::State& state) {
    const std::filesystem::path file = folder().path() / ("longest-" + std::to_string(state.range(0)) + ".pdf");
    if (const Status made = testing::write_statement_pdf(testing::layout_pdf(longest_honest(state.range(0))), file);
        !made) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    ::malloc_trim(0);
    read_once(state, file, {std::nullopt, parsers::domrf_archive::kDebitBand, parsers::domrf_archive::kCreditBand});
}
BENCHMARK(BM_LongestHonestStatement)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_OnePageStatement(benchmark::State& state) {
    const Result<std::string> bytes = testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement()));
    if (!bytes) {
        state.SkipWithError(bytes.error().c_str());
        return;
    }
    read_once(state, written("one-page.pdf", *bytes));
}
BENCHMARK(BM_OnePageStatement)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
