#include "view/snapshots.hpp"

#include "ledger/snapshots.hpp"

namespace korvelin::view::snapshots {

Result<std::vector<records::SnapshotRow>> list(store::Connection& db, std::string_view account) {
    KRV_TRY(auto entries, ledger::snapshots::list(db, account));
    std::vector<records::SnapshotRow> rows;
    rows.reserve(entries.size());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) rows.push_back(ledger::snapshots::snapshot_row(*it));
    return rows;
}

}  // namespace korvelin::view::snapshots
