// Extracting the lines of a generated 50-page statement, from bytes in memory, so that
// the figure is the text layer's own work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "pdf/native/extract.hpp"
#include "support/long_statement.hpp"

namespace {

const std::string& statement_bytes() {
    static const std::string bytes = [] {
        auto built = korvelin::testing::statement_pdf_bytes(korvelin::testing::long_statement(50));
        if (!built) {
            std::cerr << built.error() << "\n";
            std::abort();
        }
        return *built;
    }();
    return bytes;
}

void BM_ExtractFiftyPages(benchmark::State& state) {
    const std::string& bytes = statement_bytes();
    std::size_t lines = 0;
    for (auto _ : state) {
        auto result = korvelin::pdf::native::extract_lines_from_bytes(bytes, "statement.pdf", {std::nullopt});
        if (!result) {
            state.SkipWithError(result.error().c_str());
            return;
        }
        lines = result->front().size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["pages/s"] = benchmark::Counter(50.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExtractFiftyPages)->Unit(benchmark::kMillisecond);

// The archive layout reads each page under the full width and two bands.
void BM_ExtractFiftyPagesThreeBands(benchmark::State& state) {
    const std::string& bytes = statement_bytes();
    for (auto _ : state) {
        auto result = korvelin::pdf::native::extract_lines_from_bytes(
            bytes, "statement.pdf",
            {std::nullopt, korvelin::pdf::assemble::Band{300, 335}, korvelin::pdf::assemble::Band{380, 400}});
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ExtractFiftyPagesThreeBands)->Unit(benchmark::kMillisecond);

}  // namespace
