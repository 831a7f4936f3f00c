/*
 * Opens a prepared database as a connection with its book loaded, and counts operations by reading
 * them all. The callers get plain values, not results: a failed open or load prints its step and
 * error and aborts.
 */
#include "support/large_world.hpp"

#include <cstdio>
#include <cstdlib>

#include "store/registry.hpp"
#include "store/schema.hpp"
#include "support/seeded_world.hpp"

namespace korvelin::testing {
namespace {

template <class T>
T must_open(Result<T> value, const char* what) {
    if (!value) {
        std::fprintf(stderr, "seeded world: %s: %s\n", what, value.error().c_str());
        std::abort();
    }
    return std::move(value).value();
}

// The order matters: the registry is read from the open connection, and the book needs both.
OpenWorld open_world_at(const std::filesystem::path& path) {
    store::Connection db = must_open(store::schema::open(path), "open");
    const auto registry = must_open(store::registry::load(db), "registry");
    ledger::Book book = must_open(ledger::book::load(db, registry), "book");
    return OpenWorld{std::move(db), std::move(book)};
}

}  // namespace

OpenWorld open_large_world() { return open_large_world(kLargeWorld.months); }

OpenWorld open_large_world(int months) { return open_world_at(large_world_db(months)); }

OpenWorld open_small_world() { return open_world_at(small_world_db()); }

std::int64_t scan_operations(store::Connection& db) {
    // Whole rows are selected and stepped through one by one, so the time goes into reading, not
    // into a COUNT.
    auto stmt = must_open(db.prepare("SELECT * FROM operation"), "scan");
    std::int64_t rows = 0;
    for (;;) {
        auto more = stmt.step();
        if (!more || !*more) break;
        ++rows;
    }
    return rows;
}

}  // namespace korvelin::testing
