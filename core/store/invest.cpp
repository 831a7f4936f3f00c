/*
 * Stores the broker's accounts, instruments, operations, positions and portfolio values in SQLite
 * and reads accounts and operations back into records. Moments, days and decimals are bound as
 * text, so sorting and MAX in the queries compare that text. The batch writers run under the write
 * lock, while single-statement writers go straight to the connection. The value row that
 * save_positions writes is the one latest_value finds for load_accounts. When records are loaded,
 * an unparsable day, moment or portfolio total is an error, but an unreadable amount in an
 * operation becomes 0.
 */
#include "store/invest.hpp"

#include <string>
#include <tuple>

#include "notation/day.hpp"
#include "store/invest_text.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"
#include "store/write_lock.hpp"

namespace korvelin::store::invest {
namespace {

namespace text = invest_text;

// A number the store cannot read is kept as present, as 0.
std::optional<Decimal> present_or_zero(const std::optional<std::string>& stored) {
    // NULL stays "no value", so an operation without a price or commission remains distinct from
    // one whose stored number is unreadable.
    if (!stored) return std::nullopt;
    return text::read_decimal_or(*stored, Decimal());
}

// Columns are taken by position: the type list, the names bound below and the SELECT in
// load_operations must keep one order. Several neighbours share the type std::string, so two
// swapped there would still compile and fill the wrong fields.
Result<InvestOperation> read_operation(const Statement& row) {
    KRV_TRY(auto columns,
            (read_columns<std::string, std::string, std::optional<std::string>, std::string, std::string, std::string,
                          std::string, std::optional<std::string>, std::string, std::string,
                          std::optional<std::string>, std::optional<std::string>, std::int64_t, std::string,
                          std::string>(row)));
    auto& [id, account, parent, time, day, kind, state, instrument, payment, currency, price, commission, quantity,
           name, description] = columns;
    InvestOperation op;
    // Time and day have no fallback: a bad text in either fails the row, since a made-up date
    // would put the operation in the wrong place.
    KRV_TRY(op.time, moment::parse(time).context("время операции брокера: "));
    KRV_TRY(op.day, notation::parse_day(day));
    op.id = std::move(id);
    op.account = std::move(account);
    op.parent = std::move(parent);
    op.kind = std::move(kind);
    op.state = std::move(state);
    op.instrument = std::move(instrument);
    // The payment is read as a required column, so a NULL is not expected here; only text that is
    // no decimal turns into 0.
    op.payment = text::read_decimal_or(payment, Decimal());
    op.currency = std::move(currency);
    op.price = present_or_zero(price);
    op.commission = present_or_zero(commission);
    op.quantity = quantity;
    op.name = std::move(name);
    op.description = std::move(description);
    return op;
}

// Picks the newest day by sorting the day text in descending order and taking one row. An account
// with no value row gives an empty optional, not an error.
Result<std::optional<InvestValue>> latest_value(Connection& db, const std::string& account) {
    KRV_TRY(auto rows, (query_rows<std::string, std::string, std::string, std::string>(
                           db, "SELECT day, total, currency, synced FROM invest_value WHERE account = ? ORDER BY day DESC LIMIT 1",
                           account)));
    if (rows.empty()) return std::optional<InvestValue>();
    auto& [day, total, currency, synced] = rows.front();
    InvestValue value;
    KRV_TRY(value.day, notation::parse_day(day));
    // Unlike an operation's amounts, an unreadable total is an error, so a wrong portfolio value
    // of 0 is never reported.
    KRV_TRY(value.total, text::read_decimal(total).context("стоимость портфеля: "));
    value.currency = std::move(currency);
    value.synced = std::move(synced);
    return std::optional<InvestValue>(std::move(value));
}

}  // namespace

// The conflict branch updates the named columns in place. INSERT OR REPLACE would delete the old
// row first and so lose `folder`, which is not in the column list.
Status upsert_account(Connection& db, const InvestAccount& account) {
    return db.execute(
        "INSERT INTO invest_account(id, name, kind, opened, closed) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET name = excluded.name, kind = excluded.kind, opened = excluded.opened, "
        "closed = excluded.closed",
        account.id, account.name, account.kind, text::day(account.opened), text::day(account.closed));
}

// MAX compares the stored texts, which save_operations writes through moment::utc_text, so the
// times being compared are all in UTC.
Result<std::optional<Moment>> last_operation_time(Connection& db, std::string_view account) {
    KRV_TRY(auto rows,
            query_rows<std::optional<std::string>>(db, "SELECT MAX(time) FROM invest_operation WHERE account = ?", account));
    // An aggregate without GROUP BY returns one row even when nothing matches, holding NULL. The
    // second test is therefore the one that catches an account without operations.
    if (rows.empty() || !std::get<0>(rows.front())) return std::optional<Moment>();
    auto time = moment::parse(*std::get<0>(rows.front()));
    if (!time) return std::optional<Moment>();
    return std::optional<Moment>(*time);
}

Result<std::uint64_t> save_operations(Connection& db, const std::vector<InvestOperation>& operations) {
    // "New" is decided from what is stored: the write lock is taken before the first
    // look, so two writers never both count one id.
    return under_write_lock(db, [&]() -> Result<std::uint64_t> {
        KRV_TRY(Statement exists, db.prepare("SELECT EXISTS(SELECT 1 FROM invest_operation WHERE id = ?)"));
        KRV_TRY(Statement insert,
                db.prepare("INSERT OR REPLACE INTO invest_operation(id, account, parent, time, day, kind, state, "
                           "instrument, payment, currency, price, commission, quantity, name, description) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        std::uint64_t added = 0;
        // Each id is looked up just before its own insert, so the lookup also sees rows written
        // earlier in this loop. With B stored and A, B, A given, the first A counts, B does not,
        // and the second A is already known: the result is 1, and the row of A is the later one.
        for (const InvestOperation& op : operations) {
            KRV_CHECK(exists.bind_all(op.id));
            KRV_TRY(bool row, exists.step());
            if (!row) return fail(db_error("запрос не вернул строки"));
            KRV_TRY(bool known, exists.get<bool>(0));
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // both statements are reset before the next round.
            KRV_CHECK(exists.reset());

            // The values follow the column list of the INSERT. `day` is stored from op.day as
            // given and is not derived from the UTC time.
            KRV_CHECK(insert.bind_all(op.id, op.account, op.parent, moment::utc_text(op.time), notation::day_text(op.day),
                                      op.kind, op.state, op.instrument, text::decimal(op.payment), op.currency,
                                      text::decimal(op.price), text::decimal(op.commission), op.quantity, op.name,
                                      op.description));
            KRV_CHECK(insert.run());
            KRV_CHECK(insert.reset());
            if (!known) ++added;
        }
        return added;
    });
}

Status save_positions(Connection& db, const PortfolioSnapshot& snapshot, Day day, std::string_view synced) {
    const std::string day_text = notation::day_text(day);
    return under_write_lock(db, [&]() -> Status {
        // Clearing the day first removes positions that are no longer in the portfolio; inserting
        // alone would leave them beside the new ones. Other days of the account stay untouched. A
        // snapshot without positions clears the day and still writes its value below.
        KRV_CHECK(db.execute("DELETE FROM invest_position WHERE account = ? AND day = ?", snapshot.account, day_text));
        KRV_TRY(Statement insert,
                db.prepare("INSERT INTO invest_position(account, day, instrument, kind, quantity, average, price, nkd, "
                           "currency, yield) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const InvestPosition& p : snapshot.positions) {
            KRV_CHECK(insert.bind_all(snapshot.account, day_text, p.instrument, p.kind, text::decimal(p.quantity),
                                      text::decimal(p.average), text::decimal(p.price), text::decimal(p.nkd),
                                      p.currency, text::decimal(p.yield)));
            KRV_CHECK(insert.run());
            KRV_CHECK(insert.reset());
        }
        return db.execute(
            "INSERT OR REPLACE INTO invest_value(account, day, total, currency, synced) VALUES (?, ?, ?, ?, ?)",
            snapshot.account, day_text, text::decimal(snapshot.total), snapshot.currency, synced);
    });
}

// REPLACE takes every listed column from `instrument`, so a caller has to pass the complete
// record, not just the changed fields.
Status save_instrument(Connection& db, const InvestInstrument& instrument) {
    return db.execute(
        "INSERT OR REPLACE INTO invest_instrument(uid, figi, ticker, class_code, name, kind, currency, nominal, "
        "maturity) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        instrument.uid, instrument.figi, instrument.ticker, instrument.class_code, instrument.name, instrument.kind,
        instrument.currency, text::decimal(instrument.nominal), text::day(instrument.maturity));
}

Result<bool> has_instrument(Connection& db, std::string_view uid) {
    return query_flag(db, "SELECT EXISTS(SELECT 1 FROM invest_instrument WHERE uid = ?)", uid);
}

Result<std::vector<InvestOperation>> load_operations(Connection& db, std::optional<std::string_view> account) {
    // ?1 is used twice but bound once. Without an account it is NULL, the first condition holds
    // for every row, and all operations come back. Operations with equal times have no defined
    // order between them.
    return query_all(db,
                     "SELECT id, account, parent, time, day, kind, state, instrument, payment, currency, price, "
                     "commission, quantity, name, description FROM invest_operation "
                     "WHERE ?1 IS NULL OR account = ?1 ORDER BY time",
                     read_operation, account);
}

Result<std::vector<InvestAccount>> load_accounts(Connection& db) {
    // NULL sorts first in SQLite, which is what puts accounts without an opened day at the front.
    // The subquery counts the operations of each account.
    KRV_TRY(auto rows, (query_rows<std::string, std::string, std::string, std::optional<std::string>, std::int64_t>(
                           db,
                           "SELECT id, name, kind, folder, "
                           "(SELECT COUNT(*) FROM invest_operation o WHERE o.account = a.id) "
                           "FROM invest_account a ORDER BY opened, name")));
    std::vector<InvestAccount> accounts;
    accounts.reserve(rows.size());
    for (auto& [id, name, kind, folder, count] : rows) {
        InvestAccount account;
        // Runs one more query per account, so three accounts take four queries in all. It has to
        // come before `id` is moved from on the next line.
        KRV_TRY(account.latest, latest_value(db, id));
        account.id = std::move(id);
        account.name = std::move(name);
        account.kind = std::move(kind);
        account.folder = std::move(folder);
        account.operation_count = count;
        accounts.push_back(std::move(account));
    }
    return accounts;
}

}  // namespace korvelin::store::invest
