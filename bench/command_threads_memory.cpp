// Peak memory of six `overview` calls, each on a thread of its own taking turns on one
// cached book as the command pool does, against one call, on the large seeded world
// (60 months, about 50,000 operations); with the program's allocator settings and
// with glibc's defaults. Each figure comes from a fresh child process.
//   bench_command_threads_memory [months]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/memory.hpp"
#include "ledger/book.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "support/run_program.hpp"
#include "support/seeded_world.hpp"
#include "view/overview.hpp"

namespace korvelin {
namespace {

// Its presence, whatever its value, is what makes `main` act as a measuring child instead of the
// parent that prints the table.
constexpr const char* kCallsVar = "KORVELIN_BENCH_CALLS";
constexpr const char* kDbVar = "KORVELIN_BENCH_DB";
constexpr const char* kUntunedVar = "KORVELIN_BENCH_UNTUNED";

// Reads the kernel's high-water mark of resident memory, in kB; `stol` skips the blanks after the
// colon and stops before the unit. The mark does not fall when memory is freed, so two
// measurements in one process would run into each other. Gives 0 if the line is not found.
long peak_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

// Each thread opens its own connection before taking the lock, so the connections can be open at
// once while the loading and the overviews run one at a time. The first thread in fills `cached`;
// later ones reuse that book.
void overview_call(const char* db_path, std::mutex& lock, std::shared_ptr<const ledger::Book>& cached) {
    auto db = store::schema::open(db_path);
    if (!db) std::abort();
    std::lock_guard held(lock);
    if (!cached) {
        auto registry = store::registry::load(*db);
        auto book = ledger::book::load(*db, *registry);
        if (!book) std::abort();
        cached = std::make_shared<const ledger::Book>(std::move(*book));
    }
    const ledger::Book& book = *cached;
    Day last = book.ops.back().date;
    // Takes the latest date without relying on the order of the operations. With a last date of 17
    // March, `start` is 1 February and the overview covers February.
    for (const auto& op : book.ops) last = std::max(last, op.date);
    const Day start = day::add_months_clamped(
        day::from_ymd(static_cast<int>(last.year()), static_cast<unsigned>(last.month()), 1), -1);
    auto overview = view::overview::build(*db, book, day::add_days(last, 1), start, day::month_end(start));
    if (!overview) std::abort();
}

int child(int calls, const char* db_path) {
    // Done before any thread starts, so the settings are in place for all the work measured.
    if (!std::getenv(kUntunedVar)) memory::tune_allocator();
    std::mutex lock;
    std::shared_ptr<const ledger::Book> cached;
    std::vector<std::thread> threads;
    for (int i = 0; i < calls; ++i) threads.emplace_back([&] { overview_call(db_path, lock, cached); });
    // The threads hold references to `lock` and `cached`, so they must end before these locals go;
    // the peak is read only after all the calls.
    for (auto& t : threads) t.join();
    // The parent parses standard output as one number, so print nothing before it.
    std::printf("%ld\n", peak_kb());
    return 0;
}

long peak_of(const std::string& db, int calls, bool tuned) {
    // Inherited values are dropped first: a leftover `kUntunedVar` would otherwise turn a tuned
    // run into an untuned one.
    std::vector<std::string> env = testing::environment_without({kCallsVar, kDbVar, kUntunedVar});
    env.push_back(std::string(kCallsVar) + "=" + std::to_string(calls));
    env.push_back(std::string(kDbVar) + "=" + db);
    if (!tuned) env.push_back(std::string(kUntunedVar) + "=1");
    const testing::Finished done = testing::run_program("/proc/self/exe", env);
    if (done.exit_code != 0) {
        std::fprintf(stderr, "child failed: %s\n", done.standard_error.c_str());
        std::exit(1);
    }
    return std::stol(done.standard_output);
}

}  // namespace
}  // namespace korvelin

int main(int argc, char** argv) {
    using namespace korvelin;
    // Must come before the rest: a child that went past it would start children of its own.
    if (const char* calls = std::getenv(kCallsVar)) return child(std::atoi(calls), std::getenv(kDbVar));
    const int months = argc > 1 ? std::atoi(argv[1]) : testing::kLargeWorld.months;
    const std::string db = testing::large_world_db(months).string();
    std::printf("peak memory of overview calls on their own threads, %d months of the large world\n", months);
    std::printf("%-10s %12s %12s %8s\n", "allocator", "1 call, MB", "6 calls, MB", "ratio");
    for (const bool tuned : {true, false}) {
        const double one = static_cast<double>(peak_of(db, 1, tuned)) / 1024;
        const double six = static_cast<double>(peak_of(db, 6, tuned)) / 1024;
        std::printf("%-10s %12.1f %12.1f %8.2f\n", tuned ? "program" : "glibc", one, six, six / one);
    }
    return 0;
}
