// Hand-entered balances as the interface reads them: the statements' balance and the
// difference are null when unknown, and the difference is null when there is none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/json.hpp"
#include "records/snapshot_row.hpp"

namespace korvelin::records {
namespace {

TEST(SnapshotRowJson, UnknownAndEqualStatementBalances) {
    const std::vector<SnapshotRow> rows = {
        SnapshotRow{"2024-03-10", "900.00", "", false, "910.00", "-10.00"},
        SnapshotRow{"2024-03-05", "1000.00", "остаток из выписки", true, "1000.00",
                    std::nullopt},
        SnapshotRow{"2024-03-01", "-0.50", "наличные \"в конверте\"", false, std::nullopt,
                    std::nullopt},
    };
    EXPECT_EQ(to_json(rows),
              R"([{"day":"2024-03-10","amount":"900.00","note":"","from_statement":false,"statements":"910.00",)"
              R"("mismatch":"-10.00"},)"
              R"({"day":"2024-03-05","amount":"1000.00","note":"остаток из выписки","from_statement":true,)"
              R"("statements":"1000.00","mismatch":null},)"
              R"({"day":"2024-03-01","amount":"-0.50","note":"наличные \"в конверте\"","from_statement":false,)"
              R"("statements":null,"mismatch":null}])");
    EXPECT_EQ(to_json(std::vector<SnapshotRow>{}), "[]");
}

}  // namespace
}  // namespace korvelin::records
