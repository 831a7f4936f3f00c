// Loading hostile fonts: time, the peak heap while loading and the heap a loaded font keeps.
#include <malloc.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "pdf/native/font.hpp"
#include "support/pdf_objects.hpp"

// Every allocation of the program is counted, so that a load's peak heap can be read.
namespace {
// Replaces the program's global new and delete to keep a running total of live heap bytes and its
// highest mark. load_and_measure() first times repeated loads, then does one more load outside the
// timing and takes both marks against the total just before it. The benchmarks differ only in the
// font dictionary they hand it.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
}  // namespace

void* operator new(std::size_t size) {
    // malloc(0) may return null without having failed, so one byte is asked for instead.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    // The usable size is counted, not the requested one, because delete can ask for the same
    // figure again and the total balances.
    const std::size_t live = g_live += malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    // A failed exchange reloads `peak`, so the loop ends once this thread's total is stored or
    // another thread has stored one at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using korvelin::pdf::native::font::load_font;
using korvelin::testing::PdfObjects;

void load_and_measure(benchmark::State& state, const QPDFObjectHandle& dict) {
    for (auto _ : state) {
        auto font = load_font(dict);
        benchmark::DoNotOptimize(font);
    }
    const std::size_t before = g_live.load();
    // The peak restarts from the current total, dropping marks left by the timed loads. With 1,000
    // bytes before, a high of 5,000 and 3,000 afterwards, the peak is 4,000 and the font keeps
    // 2,000.
    g_peak = before;
    auto font = load_font(dict);
    const std::size_t peak = g_peak.load() - before;
    // Read while `font` is still alive, or its memory would already be subtracted.
    const std::size_t kept = g_live.load() - before;
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
    state.counters["font_heap_bytes"] = static_cast<double>(kept);
    benchmark::DoNotOptimize(font);
}

void BM_WidthsOverAllCodes(benchmark::State& state) {
    PdfObjects objects;
    // One /W triple gives width 500 to every code from 0 to 4294967295, so a few bytes describe
    // over four billion codes.
    load_and_measure(state, objects.parse("<< /Subtype /Type0 /DescendantFonts [<< /W [0 4294967295 500] >>] >>"));
}
BENCHMARK(BM_WidthsOverAllCodes)->Unit(benchmark::kMillisecond);

std::string ranges(bool overlapping) {
    std::string text = "10000 beginbfrange\n";
    for (int i = 0; i < 10000; ++i) {
        // Each range spans 65,536 codes. Without `overlapping` all are the same 0 to FFFF; with it
        // each starts 7 later, so the second is 00000007 to 00010006 and shares all but 7 codes
        // with the first.
        const int lo = overlapping ? i * 7 : 0;
        text += ::fmt::format("<{:08X}> <{:08X}> <0041>\n", lo, lo + 0xFFFF);
    }
    return text + "endbfrange\n";
}

void BM_TenThousandFullRanges(benchmark::State& state) {
    PdfObjects objects;
    load_and_measure(state, objects.parse("<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode " +
                                          objects.stream(ranges(false)) + " >>"));
}
BENCHMARK(BM_TenThousandFullRanges)->Unit(benchmark::kMillisecond);

void BM_TenThousandOverlappingRanges(benchmark::State& state) {
    PdfObjects objects;
    load_and_measure(state, objects.parse("<< /Subtype /Type0 /DescendantFonts [<< >>] /ToUnicode " +
                                          objects.stream(ranges(true)) + " >>"));
}
BENCHMARK(BM_TenThousandOverlappingRanges)->Unit(benchmark::kMillisecond);

}  // namespace
