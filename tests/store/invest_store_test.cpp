// The broker tables: operations written and read back unchanged in value and text,
// "new" counted from what is stored even with two writers, accounts and snapshots
// replaced as the broker reports them, and stored texts that do not read.
#include "store/invest.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/table_dump.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace invest = store::invest;
using store::InvestAccount;
using store::InvestOperation;
using store::InvestPosition;
using store::PortfolioSnapshot;
using testing::exec_sql;
using testing::must;
using testing::query_int;
using testing::query_text;
using testing::ymd;

// Amounts go in as text, never as a double, so the scale a test writes, such as the two zeros of
// -1000.00, reaches the store intact.
Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }
Moment at(std::string_view text) { return must(moment::parse(text)); }

// Leaves closed and folder unset, and opened too unless a day is given, so an upsert of this value
// shows what the store does with absent fields.
InvestAccount account(std::string id, std::string name = "Брокерский", std::optional<Day> opened = std::nullopt) {
    InvestAccount a;
    a.id = std::move(id);
    a.name = std::move(name);
    a.kind = "брокерский";
    a.opened = opened;
    return a;
}

// A valid executed purchase for tests to bend in one or two fields. The default account A1 is one
// that SetUp stores; an account with no row makes the save fail on the foreign key.
InvestOperation operation(std::string id, std::string_view time = "2024-03-01T09:15:00Z", std::string account = "A1") {
    InvestOperation op;
    op.id = std::move(id);
    op.account = std::move(account);
    op.time = at(time);
    // The day is fixed and does not follow the time argument: an operation made with
    // 2024-03-03T00:00:00Z still carries 1 March. A test that looks at the day must set it itself.
    op.day = ymd(2024, 3, 1);
    op.kind = "BUY";
    op.state = "EXECUTED";
    op.instrument = "uid-ofz";
    op.payment = dec("-1000.00");
    op.currency = "RUB";
    op.quantity = 1;
    op.name = "ОФЗ 26238";
    return op;
}

// Both ends are included: operations(1, 3) gives op-1, op-2 and op-3. Only the id differs between
// them, so two calls with overlapping ranges produce identical rows for the shared ids.
std::vector<InvestOperation> operations(int first, int last) {
    std::vector<InvestOperation> ops;
    for (int i = first; i <= last; ++i) ops.push_back(operation("op-" + std::to_string(i)));
    return ops;
}

// Keeps the order of the input, so comparing the result with a list checks the sorting of a load
// as well as its content.
std::vector<std::string> ids_of(const std::vector<InvestOperation>& ops) {
    std::vector<std::string> ids;
    for (const auto& op : ops) ids.push_back(op.id);
    return ids;
}

// GoogleTest builds a fresh fixture for each test, so every test starts from a new database file.
// dir must stay declared before db: members are built in that order and destroyed in reverse, so
// the path exists when the connection opens and the connection closes before the directory object
// goes.
struct BrokerDb : ::testing::Test {
    testing::TempDir dir;
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));

    // Both accounts have to be stored before any operation or snapshot, because those rows refer
    // to an account through a foreign key.
    void SetUp() override {
        must(invest::upsert_account(db, account("A1")));
        must(invest::upsert_account(db, account("A2", "ИИС")));
    }
    std::int64_t count(std::string_view sql) { return query_int(db, sql); }
};

using BrokerTablesRoundTrip = BrokerDb;
using BrokerTablesLoad = BrokerDb;

// The income leaves parent, instrument, price and commission empty while the purchase fills all
// four, so the pair covers both NULL and a present value in each optional column.
TEST_F(BrokerTablesRoundTrip, OperationLoadsBackEqualWithItsTexts) {
    InvestOperation income = operation("o1", "2024-03-01T09:15:00Z");
    income.kind = "INPUT";
    income.instrument = std::nullopt;
    income.payment = dec("1234.50");
    income.quantity = 0;
    income.description = "Пополнение";
    // The offset is taken off when the time is stored: 10:00:00.250 at +03:00 becomes 07:00:00.250
    // at +00:00 in the dump below, with the fraction kept.
    InvestOperation buy = operation("o2", "2024-03-02T10:00:00.250+03:00");
    buy.parent = "o1";
    buy.day = ymd(2024, 3, 2);
    buy.payment = dec("-99800");
    buy.price = dec("99.8000");
    buy.commission = dec("0.10");
    buy.quantity = -3;

    EXPECT_EQ(must(invest::save_operations(db, {income, buy})), 2u);

    // The raw rows are checked as well as the loaded values, since a writer and a reader that were
    // wrong in the same way would still agree with each other. Amounts appear quoted because they
    // are kept as text; the quantity is a bare integer and may be negative.
    EXPECT_EQ(testing::dump_tables(db, {"invest_operation"}),
              (std::vector<std::string>{
                  "invest_operation:'o1'|'A1'|NULL|'2024-03-01T09:15:00+00:00'|'2024-03-01'|'INPUT'|'EXECUTED'|NULL|"
                  "'1234.50'|'RUB'|NULL|NULL|0|'ОФЗ 26238'|'Пополнение'",
                  "invest_operation:'o2'|'A1'|'o1'|'2024-03-02T07:00:00.250+00:00'|'2024-03-02'|'BUY'|'EXECUTED'|"
                  "'uid-ofz'|'-99800'|'RUB'|'99.8000'|'0.10'|-3|'ОФЗ 26238'|''"}));

    const auto loaded = must(invest::load_operations(db, "A1"));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], income);
    EXPECT_EQ(loaded[1], buy);
    // Equality of decimals ignores the scale: the texts show it is kept.
    EXPECT_EQ(loaded[0].payment.to_string(), "1234.50");
    EXPECT_EQ(loaded[1].payment.to_string(), "-99800");
    // Comparing through the optional needs a price to be there; the equality check above has
    // already failed if it was lost, as buy holds one.
    EXPECT_EQ(loaded[1].price->to_string(), "99.8000");
    EXPECT_EQ(loaded[1].commission->to_string(), "0.10");
    EXPECT_FALSE(loaded[0].price);
    EXPECT_FALSE(loaded[0].commission);
}

// Stored times share one offset so that they can be compared as text. The first half checks the
// writer, the second the reader on forms this writer does not produce.
TEST_F(BrokerTablesRoundTrip, MomentsStoredInUtcAndReadFromAnyOffset) {
    struct Case {
        std::string given;
        std::string stored;
    };
    // A fraction is written with three, six or nine digits as the value needs and left out when it
    // is zero. In the last case 23:30 at +03:00 becomes 20:30 at +00:00.
    const std::vector<Case> cases = {
        {"2024-03-01T09:15:00Z", "2024-03-01T09:15:00+00:00"},
        {"2024-03-01T09:15:00.250Z", "2024-03-01T09:15:00.250+00:00"},
        {"2024-03-01T09:15:00.000001Z", "2024-03-01T09:15:00.000001+00:00"},
        {"2024-03-01T09:15:00.000000001Z", "2024-03-01T09:15:00.000000001+00:00"},
        {"2024-01-31T23:30:00+03:00", "2024-01-31T20:30:00+00:00"},
    };
    for (const Case& c : cases) {
        // The id is the same in each round, so every save replaces the row and the query below
        // finds the text of the current case alone.
        must(invest::save_operations(db, {operation("t", c.given)}));
        EXPECT_EQ(query_text(db, "SELECT time FROM invest_operation WHERE id = 't'"), c.stored) << c.given;
    }

    // Rows written by another hand, with "Z" or an offset east, read as the same instant.
    must(invest::save_operations(db, {operation("z"), operation("east")}));
    // Plain SQL goes round save_operations, which would turn both times into the +00:00 form.
    // 12:15 at +03:00 and 09:15Z are the same instant.
    exec_sql(db,
             "UPDATE invest_operation SET time = '2024-03-01T09:15:00Z' WHERE id = 'z';"
             "UPDATE invest_operation SET time = '2024-03-01T12:15:00+03:00' WHERE id = 'east';");
    for (const auto& op : must(invest::load_operations(db, std::nullopt))) {
        // Row t still holds the last case of the loop above, a moment in January, so it cannot
        // match the instant expected here.
        if (op.id == "t") continue;
        EXPECT_EQ(op.time, at("2024-03-01T09:15:00+00:00")) << op.id;
    }
}

// The returned count is the number of ids that had no row before the call, not the number of rows
// written. Callers may therefore send overlapping batches again without counting an operation
// twice.
TEST_F(BrokerTablesRoundTrip, CountsOnlyIdsNotStoredBefore) {
    EXPECT_EQ(must(invest::save_operations(db, operations(1, 3))), 3u);
    EXPECT_EQ(must(invest::save_operations(db, operations(1, 3))), 0u) << "all known";
    EXPECT_EQ(must(invest::save_operations(db, {})), 0u) << "empty";
    // The second op-9 meets the row that the first one in the same batch has just made, so the
    // pair counts as one.
    EXPECT_EQ(must(invest::save_operations(db, {operation("op-9"), operation("op-9")})), 1u) << "one id twice";

    InvestOperation pending = operation("op-p");
    pending.state = "PROGRESS";
    pending.quantity = 0;
    EXPECT_EQ(must(invest::save_operations(db, {pending})), 1u);
    InvestOperation done = pending;
    done.state = "EXECUTED";
    done.quantity = 5;
    // The count stays 0 although the row does change: the known id is updated in place, and the
    // next query reads the new state and quantity.
    EXPECT_EQ(must(invest::save_operations(db, {done})), 0u) << "a state change is no new operation";
    EXPECT_EQ(query_text(db, "SELECT state || ' ' || quantity FROM invest_operation WHERE id = 'op-p'"), "EXECUTED 5");
    // The five rows are op-1, op-2, op-3, op-9 and op-p; repeated ids added none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invest_operation"), 5);
}

// A batch is one transaction: either all its rows are stored or none, and rows of earlier calls
// are untouched.
TEST_F(BrokerTablesRoundTrip, BatchWithAnUnknownAccountStoresNothingOfItself) {
    must(invest::save_operations(db, {operation("earlier")}));
    auto batch = operations(1, 4);
    // The bad row is the third, with good ones on both sides, so the test would notice if op-1 and
    // op-2 stayed behind after the failure.
    batch[2].account = "no-such-account";

    auto saved = invest::save_operations(db, batch);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "база: нарушено ограничение — FOREIGN KEY constraint failed");
    EXPECT_EQ(must(invest::load_operations(db, std::nullopt)).size(), 1u) << "only the earlier call's row";
    // The failed save must end its own transaction, otherwise the next save on this connection
    // would start inside it.
    EXPECT_FALSE(db.in_transaction());
    // The connection goes on working, and the same ids count as new.
    batch[2].account = "A1";
    // All four count as new, which shows that the failed attempt left neither rows nor a
    // remembered id.
    EXPECT_EQ(must(invest::save_operations(db, batch)), 4u);
}

// The ranges overlap on purpose: each writer has 300 ids and 150 of them are shared, so 450 are
// distinct. If a writer decided what is new before it held the write lock, both could claim a
// shared id and the sum would rise above 450, up to 600.
TEST_F(BrokerTablesRoundTrip, TwoWritersCountEachIdAsNewOnce) {
    const auto path = dir / "korvelin.db";
    // One run may happen to let the writers pass one after the other; repeating gives the overlap
    // more chances to occur.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Emptying the table lets the row count at the end of the round be compared with 450
        // rather than with a running total.
        exec_sql(db, "DELETE FROM invest_operation");
        const int base = round * 1000;
        // A starting gate: each writer adds one when its batch is ready and spins until the value
        // is 2, so both enter the save at nearly the same moment.
        std::atomic<int> ready{0};
        auto writer = [&](int first, int last) {
            // The async policy is required. A deferred task would run only inside get(), and the
            // first writer would then spin at the gate waiting for a second that had not started.
            // first and last are copied because they are parameters of writer and end when it
            // returns, while the task still runs.
            return std::async(std::launch::async, [&, first, last]() -> Result<std::uint64_t> {
                // Each thread opens its own connection to the same file, so the two compete
                // through the database lock and not inside a shared connection.
                auto own = store::schema::open_rw(path, files::real_writer(), testing::write_key());
                if (!own) return std::move(own).take_error();
                const auto batch = operations(first, last);
                // The batch is built before the gate so that only the save itself runs after it,
                // which keeps the two writes close together.
                ready.fetch_add(1);
                while (ready.load() < 2) std::this_thread::yield();
                return invest::save_operations(*own, batch);
            });
        };
        auto a = writer(base, base + 299);
        auto b = writer(base + 150, base + 449);
        auto counted_a = a.get();
        auto counted_b = b.get();
        ASSERT_TRUE(counted_a) << counted_a.error();
        ASSERT_TRUE(counted_b) << counted_b.error();
        // The split between the writers depends on who gets in first, so only the sum is fixed:
        // 300 and 150 if one goes wholly before the other.
        EXPECT_EQ(*counted_a + *counted_b, 450u);
        EXPECT_EQ(count("SELECT COUNT(*) FROM invest_operation"), 450);
    }
}

// A save with a known uid replaces the whole row; it does not merge the new fields into the old
// ones.
TEST_F(BrokerTablesRoundTrip, InstrumentsStoredInFullAndReplaced) {
    EXPECT_FALSE(must(invest::has_instrument(db, "uid-ofz")));
    store::InvestInstrument bond{.uid = "uid-ofz", .figi = "", .ticker = "SU26238RMFS4", .class_code = "TQOB",
                                 .name = "ОФЗ 26238", .kind = "bond", .currency = "RUB", .nominal = dec("1000.00"),
                                 .maturity = ymd(2041, 5, 15)};
    must(invest::save_instrument(db, bond));
    EXPECT_TRUE(must(invest::has_instrument(db, "uid-ofz")));
    EXPECT_EQ(testing::dump_tables(db, {"invest_instrument"}),
              std::vector<std::string>{"invest_instrument:'uid-ofz'|''|'SU26238RMFS4'|'TQOB'|'ОФЗ 26238'|'bond'|'RUB'|"
                                       "'1000.00'|'2041-05-15'"});
    // Only uid, name and kind are set, so every other column must lose the bond's value: the
    // ticker becomes empty text, the nominal and the maturity become NULL.
    store::InvestInstrument share;
    share.uid = "uid-ofz";
    share.name = "Акция";
    share.kind = "share";
    must(invest::save_instrument(db, share));
    EXPECT_EQ(testing::dump_tables(db, {"invest_instrument"}),
              std::vector<std::string>{"invest_instrument:'uid-ofz'|''|''|''|'Акция'|'share'|''|NULL|NULL"});
}

// Two kinds of columns live in one row: name, kind and days follow the latest upsert, while folder
// is a link set elsewhere that an upsert must leave alone.
TEST_F(BrokerTablesLoad, UpsertKeepsTheLinkAndFollowsTheBroker) {
    // The link is set by SQL because account() leaves folder empty. The upserts that follow thus
    // carry no folder, and the stored one has to survive them.
    exec_sql(db,
             "INSERT INTO account(folder, bank, name, kind) VALUES ('t-invest/a1', 't-invest', 'Брокер', 'брокерский');"
             "UPDATE invest_account SET folder = 't-invest/a1' WHERE id = 'A1';");
    auto a1 = account("A1", "Брокерский счёт", ymd(2019, 3, 15));
    a1.closed = ymd(2024, 1, 10);
    must(invest::upsert_account(db, a1));
    EXPECT_EQ(testing::dump_tables(db, {"invest_account"}),
              (std::vector<std::string>{
                  "invest_account:'A1'|'Брокерский счёт'|'брокерский'|'2019-03-15'|'2024-01-10'|'t-invest/a1'",
                  "invest_account:'A2'|'ИИС'|'брокерский'|NULL|NULL|NULL"}));

    must(invest::upsert_account(db, account("A1", "Брокерский счёт")));  // the broker no longer gives the days
    EXPECT_EQ(testing::dump_tables(db, {"invest_account"})[0],
              "invest_account:'A1'|'Брокерский счёт'|'брокерский'|NULL|NULL|'t-invest/a1'");
}

// Accounts come sorted by opened day with a missing day first, each with its operation count and
// the value of its most recent snapshot day.
TEST_F(BrokerTablesLoad, AccountsListedWithCountsAndLatestValue) {
    must(invest::upsert_account(db, account("A1", "Брокерский", ymd(2020, 1, 1))));
    // With these days the expected order is A2 (none), A3 (2019-06-01), A1 (2020-01-01), which
    // differs from the order of the ids.
    must(invest::upsert_account(db, account("A3", "Копилка", ymd(2019, 6, 1))));
    InvestOperation canceled = operation("c1");
    canceled.state = "CANCELED";
    must(invest::save_operations(db, {operation("o1"), canceled}));
    PortfolioSnapshot snapshot{.account = "A1", .total = dec("100.10"), .currency = "RUB", .positions = {}};
    must(invest::save_positions(db, snapshot, ymd(2024, 3, 1), "2024-03-01T09:00:00+00:00"));
    snapshot.total = dec("200.20");
    // Two days are stored so that "latest" is a real choice: 5 March with 200.20 must win over 1
    // March with 100.10.
    must(invest::save_positions(db, snapshot, ymd(2024, 3, 5), "2024-03-05T09:00:00+00:00"));

    const auto accounts = must(invest::load_accounts(db));
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[0].id, "A2") << "without an opened day first";
    EXPECT_EQ(accounts[1].id, "A3");
    EXPECT_EQ(accounts[2].id, "A1");
    EXPECT_FALSE(accounts[0].latest);
    EXPECT_EQ(accounts[0].operation_count, 0);
    EXPECT_EQ(accounts[2].operation_count, 2) << "canceled operations count";
    ASSERT_TRUE(accounts[2].latest);
    EXPECT_EQ(*accounts[2].latest, (store::InvestValue{ymd(2024, 3, 5), dec("200.20"), "RUB", "2024-03-05T09:00:00+00:00"}));
    EXPECT_EQ(accounts[2].latest->total.to_string(), "200.20");
    // The listing leaves these fields unset even for A1 and A3, whose opened days are stored and
    // decide the order. Code that needs the days cannot take them from load_accounts.
    for (const auto& a : accounts) {
        EXPECT_FALSE(a.opened) << a.id;
        EXPECT_FALSE(a.closed) << a.id;
        EXPECT_FALSE(a.folder) << a.id;
    }
}

// Times, days, quantities and totals that do not read fail the load that uses them, while
// unreadable operation amounts become zero.
TEST_F(BrokerTablesLoad, StoredTextsThatDoNotRead) {
    must(invest::save_operations(db, {operation("o1", "2024-03-01T09:15:00Z"), operation("o2", "2024-03-02T09:15:00Z")}));
    // The stamp "s" is not a time, yet the accounts load succeeds in the cases that expect it to,
    // so this text is not parsed there.
    must(invest::save_positions(db, {.account = "A1", .total = dec("1"), .currency = "RUB", .positions = {}},
                                ymd(2024, 3, 1), "s"));
    struct Case {
        std::string spoil;
        std::string repair;
        std::string operations_error;  // "" when the load succeeds
        // Checked only as the start of the message, unlike operations_error, which must match in
        // full.
        std::string accounts_error;
    };
    // Each case spoils one column and names the load that must notice. The other load has to
    // succeed, so a bad operation does not block the account list and a bad value does not block
    // the operations.
    const std::vector<Case> cases = {
        {"UPDATE invest_operation SET time = 'yesterday' WHERE id = 'o2'",
         "UPDATE invest_operation SET time = '2024-03-02T09:15:00+00:00' WHERE id = 'o2'",
         "время операции брокера: не время RFC 3339: yesterday", ""},
        {"UPDATE invest_operation SET day = '2025-13-01' WHERE id = 'o2'",
         "UPDATE invest_operation SET day = '2024-03-02' WHERE id = 'o2'",
         "не дата 2025-13-01: такого дня нет в календаре", ""},
        {"UPDATE invest_operation SET quantity = 'много' WHERE id = 'o2'",
         "UPDATE invest_operation SET quantity = 1 WHERE id = 'o2'",
         "база: столбец quantity: в базе TEXT, ожидался INTEGER", ""},
        {"UPDATE invest_value SET total = 'abc'", "UPDATE invest_value SET total = '1'", "",
         "стоимость портфеля: "},
        {"UPDATE invest_value SET day = '2025-13-01'", "UPDATE invest_value SET day = '2024-03-01'", "",
         "не дата 2025-13-01: такого дня нет в календаре"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoil);
        exec_sql(db, c.spoil);
        // Only o2 is ever spoiled and o1 stays readable, yet the whole load fails: it gives an
        // error instead of a shortened list.
        auto ops = invest::load_operations(db, std::nullopt);
        if (c.operations_error.empty()) {
            EXPECT_TRUE(ops) << ops.error();
        } else {
            ASSERT_FALSE(ops);
            EXPECT_EQ(ops.error(), c.operations_error);
        }
        auto accounts = invest::load_accounts(db);
        if (c.accounts_error.empty()) {
            EXPECT_TRUE(accounts) << accounts.error();
        } else {
            ASSERT_FALSE(accounts);
            EXPECT_TRUE(accounts.error().starts_with(c.accounts_error)) << accounts.error();
        }
        // Undoes the damage so that the next case fails for its own reason alone.
        exec_sql(db, c.repair);
    }

    // Amounts that do not read are no failure: a payment is 0, a price or commission a present 0.
    exec_sql(db, "UPDATE invest_operation SET payment = 'abc', price = 'x', commission = '' WHERE id = 'o1'");
    const auto ops = must(invest::load_operations(db, "A1"));
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].payment, Decimal());
    // An optional compared with a plain Decimal is equal only when it holds a value, so this also
    // proves that the price is present and not empty.
    EXPECT_EQ(ops[0].price, Decimal());
    EXPECT_EQ(ops[0].commission, Decimal());
}

// The rows are saved out of order and under two accounts, so neither insertion order nor grouping
// by account could give the expected list.
TEST_F(BrokerTablesLoad, OperationsOfOneAccountOrAllInTimeOrder) {
    must(invest::save_operations(db, {operation("late", "2024-03-03T00:00:00Z"),
                                      operation("early", "2024-03-01T00:00:00Z", "A2"),
                                      operation("middle", "2024-03-02T00:00:00.5Z")}));
    EXPECT_EQ(ids_of(must(invest::load_operations(db, std::nullopt))),
              (std::vector<std::string>{"early", "middle", "late"}));
    EXPECT_EQ(ids_of(must(invest::load_operations(db, "A1"))), (std::vector<std::string>{"middle", "late"}));
    // A known account without operations gives an empty list, not an error.
    must(invest::upsert_account(db, account("A3")));
    EXPECT_TRUE(must(invest::load_operations(db, "A3")).empty());
}

TEST_F(BrokerTablesLoad, LastOperationTime) {
    EXPECT_FALSE(must(invest::last_operation_time(db, "A1"))) << "no operations";
    // Fractions of different lengths still sort in time order as text.
    must(invest::save_operations(db, {operation("a", "2024-03-01T09:15:00.250Z"), operation("b", "2024-03-01T09:15:00Z"),
                                      operation("c", "2024-03-01T09:15:00.000001Z")}));
    // In the stored text the character after the seconds decides first: "+" sorts before ".", so b
    // with no fraction comes first, then .000001, then .250, which is the latest.
    EXPECT_EQ(must(invest::last_operation_time(db, "A1")), at("2024-03-01T09:15:00.250Z"));
    EXPECT_FALSE(must(invest::last_operation_time(db, "A2")));
    // The letter z sorts after any digit, so this row becomes the greatest text. The call then
    // gives nothing; it does not fall back to the readable time of c.
    exec_sql(db, "UPDATE invest_operation SET time = 'z' WHERE id = 'a'");
    EXPECT_FALSE(must(invest::last_operation_time(db, "A1"))) << "an unreadable latest time gives none";
}

// A snapshot is identified by account and day. Saving it again replaces both the positions and the
// total of that day and leaves other days as they were.
TEST_F(BrokerTablesLoad, SnapshotReplacesItsDayOnly) {
    InvestPosition ofz{.instrument = "uid-ofz", .kind = "bond", .quantity = dec("10"), .average = dec("985.5"),
                       .price = dec("99.10"), .nkd = dec("12.34"), .currency = "RUB", .yield = dec("-150.00")};
    // The fields without a value must come out as NULL in the dump, not as zero or empty text.
    InvestPosition share{.instrument = "uid-sber", .kind = "share", .quantity = dec("1.5"), .average = std::nullopt,
                         .price = std::nullopt, .nkd = std::nullopt, .currency = "RUB", .yield = std::nullopt};
    PortfolioSnapshot snapshot{.account = "A1", .total = dec("10000.00"), .currency = "RUB", .positions = {ofz, share}};
    must(invest::save_positions(db, snapshot, ymd(2024, 3, 1), "2024-03-01T09:00:00+00:00"));
    must(invest::save_positions(db, snapshot, ymd(2024, 3, 2), "2024-03-02T09:00:00+00:00"));

    // The second save for 2 March has one position fewer. The uid-sber row of that day must
    // disappear, so updating matching rows would not be enough; 1 March keeps both.
    snapshot.positions = {ofz};
    snapshot.total = dec("9000");
    must(invest::save_positions(db, snapshot, ymd(2024, 3, 2), "2024-03-02T18:00:00+00:00"));

    EXPECT_EQ(testing::dump_tables(db, {"invest_position", "invest_value"}),
              (std::vector<std::string>{
                  "invest_position:'A1'|'2024-03-01'|'uid-ofz'|'bond'|'10'|'985.5'|'99.10'|'12.34'|'RUB'|'-150.00'",
                  "invest_position:'A1'|'2024-03-01'|'uid-sber'|'share'|'1.5'|NULL|NULL|NULL|'RUB'|NULL",
                  "invest_position:'A1'|'2024-03-02'|'uid-ofz'|'bond'|'10'|'985.5'|'99.10'|'12.34'|'RUB'|'-150.00'",
                  "invest_value:'A1'|'2024-03-01'|'10000.00'|'RUB'|'2024-03-01T09:00:00+00:00'",
                  "invest_value:'A1'|'2024-03-02'|'9000'|'RUB'|'2024-03-02T18:00:00+00:00'"}));
}

// Positions and the total are replaced in one transaction, so a failure brings back the day's
// earlier snapshot in full.
TEST_F(BrokerTablesLoad, SnapshotThatFailsStoresNothing) {
    InvestPosition ofz{.instrument = "uid-ofz", .kind = "bond", .quantity = dec("10"), .average = std::nullopt,
                       .price = std::nullopt, .nkd = std::nullopt, .currency = "RUB", .yield = std::nullopt};
    PortfolioSnapshot snapshot{.account = "A1", .total = dec("100"), .currency = "RUB", .positions = {ofz}};
    must(invest::save_positions(db, snapshot, ymd(2024, 3, 1), "first"));
    const auto before = testing::dump_tables(db, {"invest_position", "invest_value"});

    // The same instrument twice on one day breaks the uniqueness rule. The day already holds the
    // first snapshot, so its rows must survive an attempt that fails while replacing them.
    PortfolioSnapshot twice{.account = "A1", .total = dec("200"), .currency = "RUB", .positions = {ofz, ofz}};
    auto saved = invest::save_positions(db, twice, ymd(2024, 3, 1), "second");
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("база: нарушено ограничение — UNIQUE constraint failed")) << saved.error();
    EXPECT_EQ(testing::dump_tables(db, {"invest_position", "invest_value"}), before);

    // With no positions, the day's total is all there is to store, and it too needs an existing
    // account.
    PortfolioSnapshot stranger{.account = "no-such-account", .total = dec("1"), .currency = "RUB", .positions = {}};
    auto refused = invest::save_positions(db, stranger, ymd(2024, 3, 1), "third");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "база: нарушено ограничение — FOREIGN KEY constraint failed");
    EXPECT_EQ(testing::dump_tables(db, {"invest_position", "invest_value"}), before);
    EXPECT_FALSE(db.in_transaction());
}

}  // namespace
}  // namespace korvelin
