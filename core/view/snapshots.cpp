/*
 * Fetches an account's snapshot entries from the ledger and turns them into rows in reverse order.
 * Both overloads hand a failed fetch straight back to the caller and share rows_of for the rest.
 */
#include "view/snapshots.hpp"

#include "ledger/snapshots.hpp"

namespace korvelin::view::snapshots {
namespace {

std::vector<records::SnapshotRow> rows_of(const std::vector<ledger::SnapshotEntry>& entries) {
    std::vector<records::SnapshotRow> rows;
    rows.reserve(entries.size());
    // Walking backwards gives the newest day first, which relies on the ledger listing entries
    // oldest first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) rows.push_back(ledger::snapshots::snapshot_row(*it));
    return rows;
}

}  // namespace

Result<std::vector<records::SnapshotRow>> list(store::Connection& db, std::string_view account) {
    KRV_TRY(auto entries, ledger::snapshots::list(db, account));
    return rows_of(entries);
}

Result<std::vector<records::SnapshotRow>> list(store::Connection& db, const ledger::Book& book,
                                               std::string_view account) {
    KRV_TRY(auto entries, ledger::snapshots::list(db, book, account));
    return rows_of(entries);
}

}  // namespace korvelin::view::snapshots
