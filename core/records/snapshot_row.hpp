/*
 * Holds one balance check as plain data, with a compile-time list pairing JSON keys and members
 * for the generic writer.
 */
#pragma once
// One row of `snapshots`: a hand-entered balance beside what the statements say.
#include <optional>
#include <string>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct SnapshotRow {
    std::string day;
    std::string amount;
    std::string note;
    bool from_statement = false;
    std::optional<std::string> statements;
    // An amount of 100.00 against statements of 120.00 gives -20.00: negative means the
    // hand-entered balance is the lower.
    std::optional<std::string> mismatch;  // amount − statements, signed

    static constexpr std::string_view record_name = "SnapshotRow";
    // The writer reaches members only through this list, so one left out is never written.
    static constexpr auto fields() {
        return std::tuple{day_field("day", &SnapshotRow::day),
                          money_field("amount", &SnapshotRow::amount),
                          field("note", &SnapshotRow::note),
                          field("from_statement", &SnapshotRow::from_statement),
                          money_field("statements", &SnapshotRow::statements),
                          money_field("mismatch", &SnapshotRow::mismatch)};
    }
};

}  // namespace korvelin::records
