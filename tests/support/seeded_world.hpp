#pragma once
// A seeded world: a data folder with years of plausible statements, built from a
// fixed seed so every run writes the same rows. "small" serves the browser tests,
// "large" the benchmarks.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace korvelin::testing {

struct WorldSize {
    int months = 16;
    int accounts = 8;       // spread over six banks, three currencies
    int parties = 30;       // counterparties besides the employer
    int extra_aliases = 10;  // second aliases of the first parties
    int rules = 8;
    int daily_purchases = 5;  // on average, across all accounts
};

inline constexpr WorldSize kSmallWorld{16, 8, 30, 10, 8, 5};
inline constexpr WorldSize kLargeWorld{60, 15, 200, 100, 60, 26};

struct WorldStats {
    std::int64_t operations = 0;
    std::int64_t statements = 0;
};

// Writes the world into `data_dir` (its database must not exist yet). Throws
// std::runtime_error on failure.
WorldStats build_world(const std::filesystem::path& data_dir, const WorldSize& size, std::uint64_t seed = 20240101);
// The large world's database, written on first use into a temp folder that lasts until
// the process ends; shared by the benchmarks.
const std::filesystem::path& large_world_db();
// The same with the large world's history stretched to `months` (60 is the large world).
const std::filesystem::path& large_world_db(int months);
// The small world's database, written once per process like the large one's.
const std::filesystem::path& small_world_db();
// "small" or "large"; throws for any other name.
const WorldSize& world_size(std::string_view name);

}  // namespace korvelin::testing
