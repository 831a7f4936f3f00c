// The start's first answer with 40 statement files no row names (strays) beside a 50 MiB
// file waiting in the inbox, against the same start without them: the stand started anew
// for each repetition and answering `about`, in alternating pairs. Two kinds of strays:
// sparse files of the inbox file's size (all holes, so they differ from it at once), and
// copies byte-identical to it, which the start may remove (the removed are made again
// before each run, outside its time). `added_ms` is the median start with the strays less
// the median start without them; the goal is at most 1 s on a quiet machine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "process_pairs.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kSize = std::uintmax_t{50} << 20;
constexpr int kStrays = 40;

// A data folder whose inbox holds one 50 MiB file of random bytes.
struct Folder {
    testing::TempDir root;
    fs::path inbox_file = root / "statement" / "inbox" / "большая.pdf";
    fs::path strays = root / "statement" / "банк" / "счёт";

    Folder() {
        fs::create_directories(inbox_file.parent_path());
        fs::create_directories(strays);
        std::mt19937_64 random(117);
        std::vector<std::uint64_t> block((1 << 20) / sizeof(std::uint64_t));
        std::ofstream out(inbox_file, std::ios::binary);
        for (std::uintmax_t written = 0; written < kSize; written += 1 << 20) {
            for (std::uint64_t& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
        }
    }
    fs::path stray(int i) const { return strays / ::fmt::format("лишняя-{:02}.pdf", i); }
};

enum class Strays { sparse, same_bytes };

void start_with_strays(benchmark::State& state, Strays kind) {
    static Folder with;
    static Folder without;
    const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "KORVELIN_ANON"});
    const std::string call = R"({"id":1,"cmd":"about","args":{}})" "\n";
    // Every stray there again: a start removes some of the byte-identical ones.
    const auto make_strays = [&] {
        for (int i = 0; i < kStrays; ++i) {
            const fs::path stray = with.stray(i);
            if (fs::exists(stray)) continue;
            if (kind == Strays::same_bytes) {
                fs::copy_file(with.inbox_file, stray);
            } else {
                std::ofstream(stray, std::ios::binary).close();
                fs::resize_file(stray, kSize);
            }
        }
    };
    for (const auto& entry : fs::directory_iterator(with.strays)) fs::remove(entry.path());
    auto subject = [&] {
        make_strays();
        return bench::timed(KORVELIN_STAND, environment, call, {"--data", with.root.path().string()}, "\"ok\":", state);
    };
    auto yardstick = [&] {
        return bench::timed(KORVELIN_STAND, environment, call, {"--data", without.root.path().string()}, "\"ok\":",
                            state);
    };
    bench::alternate_pairs(state, subject, yardstick,
                           {"with_ms", "without_ms", "x", "with_cpu_ms", "without_cpu_ms", "x_cpu"});
    state.counters["added_ms"] = state.counters["with_ms"] - state.counters["without_ms"];
    int left = 0;
    for (int i = 0; i < kStrays; ++i) left += fs::exists(with.stray(i)) ? 1 : 0;
    state.counters["strays_left_after_last"] = left;
}

void BM_StartWithSparseStrays(benchmark::State& state) { start_with_strays(state, Strays::sparse); }
void BM_StartWithSameBytesStrays(benchmark::State& state) { start_with_strays(state, Strays::same_bytes); }

BENCHMARK(BM_StartWithSparseStrays)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartWithSameBytesStrays)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvelin
