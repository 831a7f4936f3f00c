// Writes a seeded world into a data folder:
// make-world small|large [--months N] <data folder>. The months stretch the world's
// history at the same density (the large world holds about 10,000 operations a year).
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "support/seeded_world.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: make-world small|large [--months N] <data folder>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return usage();
    try {
        korvelin::testing::WorldSize size = korvelin::testing::world_size(argv[1]);
        const char* folder = argv[2];
        if (argc == 5) {
            if (std::string_view(argv[2]) != "--months") return usage();
            std::size_t used = 0;
            const int months = std::stoi(argv[3], &used);
            if (used != std::string_view(argv[3]).size() || months < 1 || months > 1200) return usage();
            size.months = months;
            folder = argv[4];
        }
        const auto started = std::chrono::steady_clock::now();
        const auto stats = korvelin::testing::build_world(folder, size);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        std::printf("%lld operations, %lld statements in %.1f s\n", static_cast<long long>(stats.operations),
                    static_cast<long long>(stats.statements), took.count());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-world: %s\n", e.what());
        return 1;
    }
}
