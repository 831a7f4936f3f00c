// Reading the arguments of `import_pdf` carrying a 20 MB statement as a JSON array of
// numbers: time, and the peak of heap memory the reader holds above what it was given.
// The goal is a peak under 3x the file's byte count.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "records/command_args.hpp"
#include "records/json.hpp"

namespace {

// Measures how much heap the argument reader needs by replacing the program's global allocation
// operators with counting ones. `g_live` holds the bytes now allocated and `g_peak` the highest
// total seen. The benchmark builds one large call text, sets the peak to the live total before
// each read, and takes the largest rise over all iterations. Both counters are
// constant-initialised, so allocations made before `main` are counted too.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* counted_alloc(std::size_t n) {
    // `malloc(0)` may return null, which would be taken for exhausted memory, so one byte is asked
    // for instead.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    // The usable size is counted, not `n`, because `counted_free` gets only the pointer and must
    // subtract the same amount. `fetch_add` returns the old total, hence the second addition.
    const long long live = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                           static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    // A failed exchange reloads `peak`, so the loop ends once this total is stored or another
    // thread has stored one at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void counted_free(void* p) {
    if (p == nullptr) return;
    g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}

constexpr std::size_t kFileBytes = 20u * 1024u * 1024u;

std::string make_call(std::size_t n) {
    std::mt19937 rng(20250131);
    std::string bytes(n, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng() & 0xFF);
    std::size_t size = 40;
    // Digits plus a comma: 7 takes two characters, 42 three, 200 four. With the 40 for the
    // wrapper, the text never outgrows its reservation.
    for (unsigned char b : bytes) size += (b >= 100 ? 3 : b >= 10 ? 2 : 1) + 1;
    std::string call;
    call.reserve(size);
    call += R"({"name":"statement.pdf","data":[)";
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) call += ',';
        call += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    call += "]}";
    return call;
}

long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void ImportPdfArgs20MB(benchmark::State& state) {
    static const std::string call = make_call(kFileBytes);
    // `ru_maxrss` is a high-water mark for the whole process, so the growth stays zero unless the
    // reads pass an earlier peak.
    const long rss_before = max_rss_kib();
    long long peak = 0;
    for (auto _ : state) {
        // The call text is already live here and the previous iteration's `args` is gone, so
        // neither counts towards the peak.
        const long long before = g_live.load();
        g_peak.store(before);
        auto args = korvelin::records::read_args<korvelin::records::ImportPdfArgs>("import_pdf", call);
        peak = std::max(peak, g_peak.load() - before);
        if (!args.ok() || !args->data || args->data->size() != kFileBytes) {
            state.SkipWithError("the argument did not decode");
            break;
        }
        benchmark::DoNotOptimize(args);
    }
    const double ratio = static_cast<double>(peak) / static_cast<double>(kFileBytes);
    state.counters["file_MB"] = static_cast<double>(kFileBytes) / 1e6;
    state.counters["text_MB"] = static_cast<double>(call.size()) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_over_file"] = ratio;
    state.counters["maxrss_growth_MB"] = static_cast<double>(max_rss_kib() - rss_before) * 1024 / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * call.size()));
    // The file is 20,971,520 bytes, so a peak of 62,914,560 or more marks the run as failed.
    if (ratio >= 3.0) state.SkipWithError("peak memory is 3x the file or more");
}
BENCHMARK(ImportPdfArgs20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
