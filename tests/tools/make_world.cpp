// Writes a seeded world into a data folder:
// make-world small|large [--months N] [--agent] [--balances] <data folder>. The months
// stretch the world's history at the same density (the large world holds about 10,000
// operations a year); --agent adds the proposals only the outside agent writes;
// --balances has every statement print its opening and closing balance, chained from
// 1,000,000.00 on each contract's first.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "support/printed_balances.hpp"
#include "support/seeded_world.hpp"
#include "support/test_ledger.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: make-world small|large [--months N] [--agent] [--balances] <data folder>\n");
    return 2;
}

// A rule whose note is markup, a category for one operation, and one for an operation
// that is no longer stored, as after a statement was read again.
void add_agent_rows(const char* folder) {
    korvelin::testing::TestLedger ledger{std::filesystem::path(folder)};
    ledger.rule_proposal("Супермаркеты", "ООО Ромашка", "<img src=x onerror=alert(1)>");
    ledger.op_proposal("Возврат", "Возврат покупки SHOP002", "возврат покупки, не доход");
    const std::int64_t gone = ledger.op_proposal("Красота", "Отмена операции SHOP004");
    ledger.sql(::fmt::format("UPDATE proposal SET fp = 'перечитана' WHERE id = {}", gone));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    try {
        korvelin::testing::WorldSize size = korvelin::testing::world_size(argv[1]);
        bool agent = false;
        bool balances = false;
        int at = 2;
        for (; at < argc - 1; ++at) {
            const std::string_view arg = argv[at];
            if (arg == "--agent") {
                agent = true;
            } else if (arg == "--balances") {
                balances = true;
            } else if (arg == "--months" && at + 1 < argc - 1) {
                std::size_t used = 0;
                const int months = std::stoi(argv[at + 1], &used);
                if (used != std::string_view(argv[at + 1]).size() || months < 1 || months > 1200) return usage();
                size.months = months;
                ++at;
            } else {
                return usage();
            }
        }
        const char* folder = argv[argc - 1];
        const auto started = std::chrono::steady_clock::now();
        const auto stats = korvelin::testing::build_world(folder, size);
        if (agent) add_agent_rows(folder);
        if (balances) {
            korvelin::testing::TestLedger world{std::filesystem::path(folder)};
            korvelin::testing::print_statement_balances(world.db(), 100'000'000);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        std::printf("%lld operations, %lld statements in %.1f s\n", static_cast<long long>(stats.operations),
                    static_cast<long long>(stats.statements), took.count());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-world: %s\n", e.what());
        return 1;
    }
}
