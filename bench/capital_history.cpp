// Capital over one year of the large seeded world (15 accounts, 123 sampled days),
// with the number of SQL statements one series runs, beside the same days valued by
// asking the database for each account and day.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <tuple>

#include "cbr/rates.hpp"
#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "store/invest_history.hpp"
#include "store/query.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/large_world.hpp"
#include "view/capital.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace {
std::atomic<long long> g_prepared{0};
}

// Every statement the program runs is prepared here first: counted, then handed on.
extern "C" int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail) {
    using Prepare = int (*)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);
    static const auto real = reinterpret_cast<Prepare>(dlsym(RTLD_NEXT, "sqlite3_prepare_v2"));
    g_prepared.fetch_add(1, std::memory_order_relaxed);
    return real(db, sql, bytes, stmt, tail);
}

namespace korvelin {
namespace {

const Day kFrom = day::from_ymd(2025, 1, 1);
const Day kTo = day::from_ymd(2025, 12, 31);


void BM_CapitalYear(benchmark::State& state) {
    testing::OpenWorld w = testing::open_large_world();
    long long statements = 0;
    for (auto _ : state) {
        const long long before = g_prepared.load();
        auto series = view::capital::history(w.db, w.book, kFrom, kTo);
        statements = g_prepared.load() - before;
        if (!series) state.SkipWithError(series.error().c_str());
        benchmark::DoNotOptimize(series->data());
        state.counters["days"] = static_cast<double>(series->size());
    }
    state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_CapitalYear)->Unit(benchmark::kMillisecond);

// The same balances asked one account and day at a time, as a reference for the cost
// of reading each account's rows once.
void BM_CapitalYearQueryPerDay(benchmark::State& state) {
    testing::OpenWorld w = testing::open_large_world();
    auto accounts = store::query_rows<std::string, std::string>(
        w.db, "SELECT account, MAX(currency) FROM statement GROUP BY account ORDER BY account");
    if (!accounts) std::abort();
    long long statements = 0;
    for (auto _ : state) {
        const long long before = g_prepared.load();
        int valued = 0;
        for (const Day d : view::capital::sample_days(kFrom, kTo)) {
            for (const auto& [folder, currency] : *accounts) {
                auto balance = ledger::balance::balance_at(w.db, folder, d);
                if (!balance) state.SkipWithError(balance.error().c_str());
                if (!*balance || !cbr::rate_on(w.book.rates, currency, d)) continue;
                auto securities = store::invest_history::securities_value(w.db, folder, d);
                if (!securities) state.SkipWithError(securities.error().c_str());
                ++valued;
            }
        }
        statements = g_prepared.load() - before;
        benchmark::DoNotOptimize(valued);
    }
    state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_CapitalYearQueryPerDay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvelin
