/*
 * Builds a seeded world, then changes its database with SQL so that balance reads meet sweeps,
 * entered balances and printed ones.
 */
#include "support/balances_world.hpp"

#include "support/must.hpp"
#include "support/seeded_world.hpp"
#include "support/write_key.hpp"

namespace korvelin::testing {

store::Connection balances_world(const std::filesystem::path& dir, std::string_view edit) {
    build_world(dir, {6, 8, 10, 4, 4, 5});
    auto db =
        must(store::Connection::open(dir / "data" / "korvelin.db", store::OpenMode::read_write, testing::write_key()));
    // Row numbers pick the rows, so each build changes the same ones: account 4 gets all three
    // snapshots, account 2 the first two, account 1 none.
    must(db.exec("UPDATE operation SET kind = 'sweep_from_deposit' WHERE id % 13 = 0;"
                 "INSERT INTO snapshot(account, day, amount) SELECT folder, '2024-01-10', 100000 FROM account "
                 "WHERE rowid % 2 = 0;"
                 "INSERT INTO snapshot(account, day, amount) SELECT folder, '2024-04-20', 250000 FROM account "
                 "WHERE rowid % 2 = 0;"
                 "INSERT INTO snapshot(account, day, amount) SELECT folder, '2024-06-01', -5000 FROM account "
                 "WHERE rowid % 4 = 0;"
                 // Balances printed on most statements, so that the statements tell a balance.
                 "UPDATE statement SET opening = 100000 + rowid, closing = 200000 + rowid WHERE rowid % 3 <> 0;"));
    // Run last, so the edit sees the changes above; an empty one leaves them as they are.
    must(db.exec(edit));
    return db;
}

}  // namespace korvelin::testing
