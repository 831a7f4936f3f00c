// Writes a seeded world into a data folder: make-world small|large <data folder>.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "support/seeded_world.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-world small|large <data folder>\n");
        return 2;
    }
    try {
        const auto started = std::chrono::steady_clock::now();
        const auto stats = korvelin::testing::build_world(argv[2], korvelin::testing::world_size(argv[1]));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        std::printf("%lld operations, %lld statements in %.1f s\n", static_cast<long long>(stats.operations),
                    static_cast<long long>(stats.statements), took.count());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-world: %s\n", e.what());
        return 1;
    }
}
