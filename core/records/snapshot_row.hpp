#pragma once
// One hand-entered balance in the answer of `snapshots`, newest day first.
#include <optional>
#include <string>
#include <tuple>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

struct SnapshotRow {
    Day day{};
    Decimal amount;
    std::string note;  // empty when none
    bool from_statement = false;
    std::optional<Decimal> statements;  // the statements' balance of that day, none when they give none
    std::optional<Decimal> mismatch;    // amount − statements; none when unknown or equal

    static constexpr std::string_view record_name = "SnapshotRow";
    static constexpr auto fields() {
        return std::tuple{field("day", &SnapshotRow::day),
                          field("amount", &SnapshotRow::amount),
                          field("note", &SnapshotRow::note),
                          field("from_statement", &SnapshotRow::from_statement),
                          field("statements", &SnapshotRow::statements),
                          field("mismatch", &SnapshotRow::mismatch)};
    }
};

}  // namespace korvelin::records
