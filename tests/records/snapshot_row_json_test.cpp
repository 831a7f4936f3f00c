// The answer of `snapshots` as the interface reads it, from a real ledger: newest day
// first, the statements' balance and the difference null when unknown, no difference
// when the numbers agree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/day.hpp"
#include "records/json.hpp"
#include "records/snapshot_row.hpp"
#include "support/must.hpp"
#include "support/stored_rows.hpp"
#include "support/test_ledger.hpp"
#include "view/snapshots.hpp"

namespace korvelin {
namespace {

using testing::must;

constexpr const char* kFolder = "sber/card";
constexpr const char* kContract = "40817810000000067890";

TEST(SnapshotRowJson, NewestFirstWithUnknownAndEqualStatementBalances) {
    testing::TestLedger ledger;
    ledger.account(kFolder, "Карта", kContract);
    // Statements from December to 10 January, opening 500.00; one operation of −0.50.
    const std::int64_t s = testing::store_statement(
        ledger.db(), {kFolder, kContract, day::from_ymd(2023, 12, 1), day::from_ymd(2024, 1, 10), 50000});
    testing::store_operation(ledger.db(), s, testing::StoredOp{day::from_ymd(2023, 12, 31), -50});
    ledger.snapshot(kFolder, day::from_ymd(2024, 1, 5), 49950, "остаток из выписки")  // agrees
        .snapshot(kFolder, day::from_ymd(2023, 12, 20), 50100)                        // 1.00 more
        .snapshot(kFolder, day::from_ymd(2024, 2, 1), 7, "наличные \"в конверте\"");  // past the statements

    EXPECT_EQ(records::to_json(must(view::snapshots::list(ledger.db(), kFolder))),
              R"([{"day":"2024-02-01","amount":"0.07","note":"наличные \"в конверте\"","from_statement":false,)"
              R"("statements":null,"mismatch":null},)"
              R"({"day":"2024-01-05","amount":"499.50","note":"остаток из выписки","from_statement":true,)"
              R"("statements":"499.50","mismatch":null},)"
              R"({"day":"2023-12-20","amount":"501.00","note":"","from_statement":false,"statements":"500.00",)"
              R"("mismatch":"1.00"}])");
}

TEST(SnapshotRowJson, AccountWithoutStatementsOrBalances) {
    testing::TestLedger ledger;
    ledger.account(kFolder, "Карта", kContract);
    EXPECT_EQ(records::to_json(must(view::snapshots::list(ledger.db(), kFolder))), "[]");
    ledger.snapshot(kFolder, day::from_ymd(2024, 3, 1), -12345);
    EXPECT_EQ(records::to_json(must(view::snapshots::list(ledger.db(), kFolder))),
              R"([{"day":"2024-03-01","amount":"-123.45","note":"","from_statement":false,"statements":null,)"
              R"("mismatch":null}])");
}

}  // namespace
}  // namespace korvelin
