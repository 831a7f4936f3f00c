/*
 * Checks how account balances are written to the snapshot table, by hand and from a bank
 * statement. A balance set by hand replaces whatever that day holds, while one taken from a
 * statement first works out its day and gives way to a hand-entered balance, telling the two apart
 * by the note. Amounts are stored in kopecks, and a refused call must leave no row and no open
 * transaction. Each test, and often each case within one, starts from a new database.
 */
#include "store/records.hpp"

#include <gtest/gtest.h>

#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using store::records::delete_snapshot;
using store::records::set_snapshot;
using store::records::snapshot_from_statement;
using testing::exec_sql;
using testing::query_int;
using testing::query_text;

constexpr const char* kAccount = "t-bank/4081";

// Dereferences the parse result without a check, so it is meant only for literals known to be
// valid.
Decimal money(const char* text) { return *Decimal::parse(text); }
using testing::ymd;

// A current database with one account that has a statement of contract "4081".
struct SnapshotDb {
    // Must come before db: the initializer of db calls open(), which already uses dir.
    testing::TempDir dir;
    store::Connection db = open();

    store::Connection open() {
        auto opened = store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key());
        // EXPECT is used because ASSERT_* cannot appear in a function that returns a value. The
        // statement row inserted below ties the account to contract 4081, which
        // snapshot_from_statement is checked against.
        EXPECT_TRUE(opened.ok()) << opened.error();
        exec_sql(*opened,
                 "INSERT INTO account(folder, bank, name, kind) VALUES ('t-bank/4081', 'Т-Банк', 'Карта', 'счёт физлица');"
                 "INSERT INTO statement(account, contract, currency, period_from, covered_to, file_sha256, imported_at) "
                 "VALUES ('t-bank/4081', '4081', 'RUB', '2024-05-01', '2024-05-31', 'aa', '2024-06-05');");
        return std::move(opened).value();
    }

    std::int64_t count() { return query_int(db, "SELECT COUNT(*) FROM snapshot"); }
    // The result is in kopecks, so 100.50 would read as 10050. It filters by day alone, which is
    // enough with a single account in the database.
    std::int64_t amount_on(const char* day) {
        return query_int(db, std::string("SELECT amount FROM snapshot WHERE day = '") + day + "'");
    }
    std::string note_on(const char* day) {
        return query_text(db, std::string("SELECT note FROM snapshot WHERE day = '") + day + "'");
    }
};

TEST(SnapshotRecords, SettingTwiceKeepsOneRowWithTheSecondAmountAndNote) {
    SnapshotDb t;
    ASSERT_TRUE(set_snapshot(t.db, kAccount, ymd(2024, 6, 1), money("100.50"), "первый").ok());
    ASSERT_TRUE(set_snapshot(t.db, kAccount, ymd(2024, 6, 1), money("-7.5"), "").ok());
    EXPECT_EQ(t.count(), 1);
    // -7.5 times 100 gives -750: a short fraction is scaled, and negative balances are accepted.
    EXPECT_EQ(t.amount_on("2024-06-01"), -750);
    EXPECT_EQ(t.note_on("2024-06-01"), "");  // empty note stored as the empty text, not NULL
}

TEST(SnapshotRecords, RefusedAmountOrUnknownAccountWritesNothing) {
    SnapshotDb t;
    // 10^17 roubles are 10^19 kopecks, above the 64-bit signed limit of about 9.22 * 10^18. The
    // amount parses as a Decimal and is refused only when converted for storage.
    auto huge = set_snapshot(t.db, kAccount, ymd(2024, 6, 1), money("100000000000000000"), "");
    EXPECT_EQ(huge.error(), "сумма слишком большая");
    auto unknown = set_snapshot(t.db, "t-bank/none", ymd(2024, 6, 1), money("1"), "");
    EXPECT_EQ(unknown.error(), "нет такого счёта: t-bank/none");
    EXPECT_EQ(t.count(), 0);
}

TEST(SnapshotRecords, DeleteRemovesTheDayAndNamesAMissingOne) {
    SnapshotDb t;
    ASSERT_TRUE(set_snapshot(t.db, kAccount, ymd(2024, 6, 1), money("1"), "").ok());
    ASSERT_TRUE(set_snapshot(t.db, kAccount, ymd(2024, 6, 2), money("2"), "").ok());
    ASSERT_TRUE(delete_snapshot(t.db, kAccount, ymd(2024, 6, 1)).ok());
    EXPECT_EQ(t.count(), 1);
    // The second delete of the same day is an error, not a silent success. An unknown account, as
    // on the next line, gets its own message even though that day exists for another account.
    EXPECT_EQ(delete_snapshot(t.db, kAccount, ymd(2024, 6, 1)).error(), "нет остатка t-bank/4081 на 2024-06-01");
    EXPECT_EQ(delete_snapshot(t.db, "sber/1", ymd(2024, 6, 2)).error(), "нет такого счёта: sber/1");
    EXPECT_EQ(t.count(), 1);
}

TEST(SnapshotFromStatement, ChoosesTheBalanceDayOrTheDayBefore) {
    struct Case {
        Day balance;
        std::optional<Day> created;
        const char* expected;
    };
    // A balance dated before the day the statement was made, or with no such day known, is stored
    // on the previous day: 1 June made on 5 June becomes 31 May. A balance dated on or after that
    // day keeps its date. The last two cases cross a year end and a leap-year February.
    const Case cases[] = {
        // Made later: the balance is the morning's.
        {.balance = ymd(2024, 6, 1), .created = ymd(2024, 6, 5), .expected = "2024-05-31"},
        {.balance = ymd(2024, 6, 5), .created = ymd(2024, 6, 5), .expected = "2024-06-05"},
        {.balance = ymd(2024, 6, 6), .created = ymd(2024, 6, 5), .expected = "2024-06-06"},
        {.balance = ymd(2024, 6, 5), .created = std::nullopt, .expected = "2024-06-04"},
        {.balance = ymd(2024, 1, 1), .created = std::nullopt, .expected = "2023-12-31"},
        {.balance = ymd(2024, 3, 1), .created = ymd(2024, 3, 2), .expected = "2024-02-29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new database per case, so a balance written by one case cannot block or replace that
        // of the next.
        SnapshotDb t;
        auto day = snapshot_from_statement(t.db, kAccount, "4081", c.balance, c.created, money("1234.56"));
        ASSERT_TRUE(day.ok()) << day.error();
        ASSERT_TRUE(day->has_value());
        EXPECT_EQ(day::iso(**day), c.expected);
        EXPECT_EQ(t.amount_on(c.expected), 123456);
        EXPECT_EQ(t.note_on(c.expected), "остаток из выписки");
        // Without a transaction of the caller's, the function must leave none open behind it.
        EXPECT_FALSE(t.db.in_transaction());
    }
}

TEST(SnapshotFromStatement, HandEnteredBalanceOfThatDayBlocksAndStatementBalanceIsReplaced) {
    // Any note other than the statement's own text marks the balance as entered by hand, an empty
    // one included.
    for (const char* note : {"", "сверено в приложении банка"}) {
        SCOPED_TRACE(note);
        SnapshotDb t;
        ASSERT_TRUE(set_snapshot(t.db, kAccount, ymd(2024, 5, 31), money("10"), note).ok());
        // 1 June made on 5 June falls on 31 May, exactly the day set by hand above. Being blocked
        // is a success with an empty day, not an error.
        auto day = snapshot_from_statement(t.db, kAccount, "4081", ymd(2024, 6, 1), ymd(2024, 6, 5), money("99"));
        ASSERT_TRUE(day.ok()) << day.error();
        EXPECT_FALSE(day->has_value());
        EXPECT_EQ(t.amount_on("2024-05-31"), 1000);
        EXPECT_EQ(t.note_on("2024-05-31"), note);
    }
    SnapshotDb t;
    // Inserted directly because set_snapshot stores an empty note as '' and so cannot produce the
    // NULL. The call below, dated 31 May with no creation day, lands on this 30 May row.
    exec_sql(t.db, "INSERT INTO snapshot(account, day, amount, note) VALUES ('t-bank/4081', '2024-05-30', 5, NULL)");
    auto null_note = snapshot_from_statement(t.db, kAccount, "4081", ymd(2024, 5, 31), std::nullopt, money("1"));
    ASSERT_TRUE(null_note.ok());
    EXPECT_FALSE(null_note->has_value()) << "a NULL note is a hand-entered balance";

    // Sets the exact note of a statement balance through the manual call. The note alone decides,
    // so this row may be replaced.
    ASSERT_TRUE(set_snapshot(t.db, kAccount, ymd(2024, 6, 9), money("1"), "остаток из выписки").ok());
    auto replaced = snapshot_from_statement(t.db, kAccount, "4081", ymd(2024, 6, 9), ymd(2024, 6, 9), money("2"));
    ASSERT_TRUE(replaced.ok());
    EXPECT_TRUE(replaced->has_value());
    EXPECT_EQ(t.amount_on("2024-06-09"), 200);
}

TEST(SnapshotFromStatement, AccountWithAStatementOfAnotherContractGetsNone) {
    SnapshotDb t;
    // The account's only statement is for contract 4081, so a balance for 4082 is skipped without
    // an error.
    auto day = snapshot_from_statement(t.db, kAccount, "4082", ymd(2024, 6, 1), ymd(2024, 6, 1), money("5"));
    ASSERT_TRUE(day.ok()) << day.error();
    EXPECT_FALSE(day->has_value());
    EXPECT_EQ(t.count(), 0);
}

TEST(SnapshotFromStatement, DayBeforeTheCalendarsFirstIsRefused) {
    SnapshotDb t;
    // With no creation day the function steps back one day, which from 1 January of the smallest
    // year std::chrono can hold would leave the range.
    const Day first{std::chrono::year::min(), std::chrono::January, std::chrono::day{1}};
    auto day = snapshot_from_statement(t.db, kAccount, "4081", first, std::nullopt, money("5"));
    EXPECT_EQ(day.error(), "дата остатка вне диапазона");
    EXPECT_EQ(t.count(), 0);
    EXPECT_FALSE(t.db.in_transaction());
}

TEST(SnapshotFromStatement, WritesInsideTheCallersTransactionAndLeavesTheOutcomeToIt) {
    SnapshotDb t;
    {
        // SQLite does not allow a BEGIN inside an open transaction, so the function has to join
        // this one. Leaving the block without a commit then removes its row as well, which proves
        // that it did not commit on its own.
        auto tx = store::Transaction::begin(t.db, store::TxBehavior::immediate);
        ASSERT_TRUE(tx.ok());
        auto day = snapshot_from_statement(t.db, kAccount, "4081", ymd(2024, 6, 5), ymd(2024, 6, 5), money("1"));
        ASSERT_TRUE(day.ok() && day->has_value());
        EXPECT_TRUE(t.db.in_transaction()) << "the caller's transaction stays open";
        EXPECT_EQ(t.count(), 1);
    }  // dropped uncommitted: rolled back
    EXPECT_EQ(t.count(), 0);
}

TEST(SnapshotFromStatement, AmountBeyondKopecksWritesNothing) {
    SnapshotDb t;
    auto day = snapshot_from_statement(t.db, kAccount, "4081", ymd(2024, 6, 5), std::nullopt,
                                       money("99999999999999999999"));
    EXPECT_EQ(day.error(), "сумма слишком большая");
    EXPECT_EQ(t.count(), 0);
    // The error path must not leave a transaction open either, or the connection's next one could
    // not begin.
    EXPECT_FALSE(t.db.in_transaction());
}

}  // namespace
}  // namespace korvelin
