/*
 * Lists, stores and removes an account's balances by day. Listing borrows the cached book and its
 * connection through with_book, while both writers work under an OwnWriteGuard and use the
 * connection it opens. A writer reads its arguments, writes, then marks the change.
 */
#include "commands/snapshots.hpp"

#include "commands/amount.hpp"
#include "notation/day.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"
#include "store/records.hpp"
#include "view/snapshots.hpp"

namespace korvelin::commands {

// The statements' balances on each day come from the book's own sums.
Result<std::vector<records::SnapshotRow>> snapshots(const App& app, records::AccountArgs account) {
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) {
        return view::snapshots::list(db, book, account.account);
    });
}

Status set_snapshot(const App& app, records::SetSnapshotArgs snapshot) {
    state::OwnWriteGuard write(app.state);
    KRV_TRY(store::Connection& db, write.open_write(app.context));
    KRV_TRY(Day day, notation::parse_day(snapshot.day_iso));
    KRV_TRY(Decimal amount, read_amount(snapshot.amount));
    KRV_CHECK(store::records::set_snapshot(db, snapshot.account, day, amount, snapshot.note));
    // Reached only after the store accepted the row: a failed step above returns early, so a
    // refused day or amount marks no change.
    write.changed();
    return {};
}

Status delete_snapshot(const App& app, records::DeleteSnapshotArgs snapshot) {
    state::OwnWriteGuard write(app.state);
    KRV_TRY(store::Connection& db, write.open_write(app.context));
    KRV_TRY(Day day, notation::parse_day(snapshot.day_iso));
    // Account and day alone pick the row, so no amount is read here.
    KRV_CHECK(store::records::delete_snapshot(db, snapshot.account, day));
    write.changed();
    return {};
}

}  // namespace korvelin::commands
