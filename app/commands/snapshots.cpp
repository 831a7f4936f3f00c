// Hand-entered balances of an account at the end of a day. Each writing body empties
// the cached book after its write, and only then.
#include "commands/amount.hpp"
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "fmt/day.hpp"
#include "records/command_args.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/records.hpp"
#include "store/schema.hpp"

namespace korvelin::commands {

// The snapshot list comes with the balance views.
Answer wrapper::snapshots(const App&, const std::string& args) {
    return decoded_stub<records::AccountArgs>("snapshots", args);
}

// The day is read before the amount, so a wrong day is told first.
Answer wrapper::set_snapshot(const App& app, const std::string& args) {
    return with_args<records::SetSnapshotArgs>("set_snapshot", args, [&](records::SetSnapshotArgs a) -> Answer {
        KRV_TRY(store::Connection db, store::schema::open_rw(store::db_path()));
        KRV_TRY(Day day, fmt::parse_day(a.day_iso));
        KRV_TRY(Decimal amount, read_amount(a.amount));
        KRV_CHECK(store::records::set_snapshot(db, a.account, day, amount, a.note));
        app.state->drop_book();
        return std::string("null");
    });
}

Answer wrapper::delete_snapshot(const App& app, const std::string& args) {
    return with_args<records::DeleteSnapshotArgs>("delete_snapshot", args, [&](records::DeleteSnapshotArgs a) -> Answer {
        KRV_TRY(store::Connection db, store::schema::open_rw(store::db_path()));
        KRV_TRY(Day day, fmt::parse_day(a.day_iso));
        KRV_CHECK(store::records::delete_snapshot(db, a.account, day));
        app.state->drop_book();
        return std::string("null");
    });
}

}  // namespace korvelin::commands
