#pragma once
// Hand-entered balances ("snapshots") of an account: the plain list that anchors its
// balance, the pairs that the operations between them do not explain, and the list
// annotated with what the statements say on each day.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "records/snapshot_row.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::ledger {

struct Book;

struct Snapshot {
    Day day;
    Decimal amount;  // scale 2
};

// Two consecutive hand-entered balances that the operations between them contradict.
struct SnapshotMismatch {
    Day from;
    Day to;
    Decimal expected;  // the earlier amount plus the operations after `from` through `to`
    Decimal actual;    // the later amount
    bool covered = false;  // statements leave no day between uncovered
};

struct SnapshotEntry {
    Day day;
    Decimal amount;
    std::string note;
    std::optional<Decimal> statements;  // the statements' balance that day; none when unknown
    bool from_statement = false;
};

namespace snapshots {

// Ascending by day.
Result<std::vector<Snapshot>> load(store::Connection& db, std::string_view account);
// The same, read once per book: `db` must hold the rows the book was built from.
Result<std::vector<Snapshot>> load(store::Connection& db, const Book& book, std::string_view account);
// Those the days [from, to] reach, ascending: the last on or before `from` (every one
// before the first when none is), those between, and the first on or after `to`. For
// those days they give what the whole list gives, whatever the account's length.
Result<std::vector<Snapshot>> load(store::Connection& db, std::string_view account, Day from, Day to);
// In the order of the pairs.
Result<std::vector<SnapshotMismatch>> mismatches(store::Connection& db, std::string_view account);
// The same, the operations summed from the book when it can stand for the stored rows.
Result<std::vector<SnapshotMismatch>> mismatches(store::Connection& db, const Book& book, std::string_view account);
// Those of the pairs with a day between them within [from, to], as the whole list
// gives them, from the operations between those pairs alone.
Result<std::vector<SnapshotMismatch>> mismatches(store::Connection& db, std::string_view account, Day from, Day to);
// The same from `balances` as `load` gives them for [from, to], or all of them.
Result<std::vector<SnapshotMismatch>> mismatches(store::Connection& db, std::string_view account,
                                                 std::vector<Snapshot> balances, Day from, Day to);
// Ascending by day.
Result<std::vector<SnapshotEntry>> list(store::Connection& db, std::string_view account);
// The same, the operations summed from the book when it can stand for the stored rows.
Result<std::vector<SnapshotEntry>> list(store::Connection& db, const Book& book, std::string_view account);
// amount − statements, when the statements give a value that differs.
std::optional<Decimal> mismatch(const SnapshotEntry& entry);
records::SnapshotRow snapshot_row(const SnapshotEntry& entry);

}  // namespace snapshots
}  // namespace korvelin::ledger
