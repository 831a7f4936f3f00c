// The directory of the large seeded world with 20 pending agent proposals (ten rules,
// ten single operations), built as the directory command builds it: the book loaded
// once, every iteration reading the reference tables and previewing every proposal.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "ledger/book.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"
#include "view/directory.hpp"

namespace korvelin {
namespace {

// Both inserts order by id, so a given world yields the same proposals on each run. The first
// turns the labels of the ten lowest-id parties with owner 0 into patterns. The second skips 500
// operations with a negative amount and takes the 501st to the 510th. A SELECT that finds fewer
// rows inserts fewer proposals without an error.
constexpr const char* kProposals = R"(
INSERT INTO proposal(created, category, pattern, note)
SELECT '2024-06-01', (SELECT id FROM category WHERE kind = 'spending' ORDER BY id LIMIT 1), label, 'правило'
FROM party WHERE owner = 0 ORDER BY id LIMIT 10;
INSERT INTO proposal(created, category, account, fp, note)
SELECT '2024-06-01', (SELECT id FROM category WHERE kind = 'spending' ORDER BY id DESC LIMIT 1), account, fp, 'операция'
FROM operation WHERE amount < 0 ORDER BY id LIMIT 10 OFFSET 500;
)";

// Keeps the open connection beside the book loaded through it, since the benchmarks pass both to
// the directory calls.
struct World {
    testing::TempDir dir;
    std::unique_ptr<store::Connection> db;
    ledger::Book book;
};

// Built on the first call and shared by the three benchmarks, which call it before their timed
// loops so that the setup stays out of the figures. A failed step aborts the process, as there is
// no state here to report it on.
World& world() {
    static World* const w = [] {
        auto* made = new World;
        testing::build_world(made->dir.path(), testing::kLargeWorld);
        const auto path = made->dir.path() / "data" / "korvelin.db";
        {
            // The block ends the writer's life before the database is opened again for reading.
            auto writer = store::schema::open_rw(path, files::real_writer(), testing::write_key());
            if (!writer || !writer->exec(kProposals)) std::abort();
        }
        auto db = store::schema::open(path);
        if (!db) std::abort();
        auto reg = store::registry::load(*db);
        if (!reg) std::abort();
        auto book = ledger::book::load(*db, *reg);
        if (!book) std::abort();
        // Moved only now because the registry and the book were both loaded through the local
        // connection.
        made->db = std::make_unique<store::Connection>(std::move(db).value());
        made->book = std::move(book).value();
        return made;
    }();
    return *w;
}

void BM_DirectoryLargeWorld(benchmark::State& state) {
    World& w = world();
    std::size_t proposals = 0;
    for (auto _ : state) {
        auto directory = view::directory::build(*w.db, w.book);
        if (!directory) return state.SkipWithError(directory.error().c_str());
        // Overwritten on each pass, so the counter below shows the last iteration's count, a check
        // that the seeded proposals were really previewed.
        proposals = directory->proposals.size();
        benchmark::DoNotOptimize(directory->categories.data());
    }
    state.counters["operations"] = static_cast<double>(w.book.ops.size());
    state.counters["proposals"] = static_cast<double>(proposals);
}
BENCHMARK(BM_DirectoryLargeWorld)->Unit(benchmark::kMillisecond);

// Its two costly parts apart: the categories classify the whole book once, each
// proposal classifies the operations its preview concerns.
void BM_DirectoryCategoriesLargeWorld(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        auto categories = view::directory::category_rules(*w.db, w.book);
        if (!categories) return state.SkipWithError(categories.error().c_str());
        benchmark::DoNotOptimize(categories->data());
    }
}
BENCHMARK(BM_DirectoryCategoriesLargeWorld)->Unit(benchmark::kMillisecond);

void BM_DirectoryProposalsLargeWorld(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // Uses the same connection and book as the full build, so its time can be set against that
        // one.
        auto proposals = view::directory::proposals(*w.db, w.book, true);
        if (!proposals) return state.SkipWithError(proposals.error().c_str());
        benchmark::DoNotOptimize(proposals->data());
    }
}
BENCHMARK(BM_DirectoryProposalsLargeWorld)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
