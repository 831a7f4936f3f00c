// Daily closes and the daily history of broker accounts: all-or-nothing writes,
// ordered reads, and stored texts that do not read.
#include "store/invest_history.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "notation/day.hpp"
#include "store/invest.hpp"
#include "store/schema.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/table_dump.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace history = store::invest_history;
using store::Candle;
using store::HistoryPoint;
using testing::exec_sql;
using testing::must;
using testing::ymd;

// Parsing from text keeps trailing zeros, so a close of "99.10" can be checked as stored with that
// exact scale.
Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// The broker accounts A1 and A2, for histories to belong to.
void add_accounts(store::Connection& db) {
    // A history row needs its account by foreign key, so both must exist before replace_history.
    // Candles have no such need here: the tests save them for uids that were never stored as
    // instruments.
    for (const char* id : {"A1", "A2"}) {
        store::InvestAccount account;
        account.id = id;
        account.name = id;
        account.kind = "брокерский";
        must(store::invest::upsert_account(db, account));
    }
}

// The connection is built from the folder's path and must be destroyed before it, so the order of
// these two members matters.
struct CandleHistoryTables : ::testing::Test {
    testing::TempDir dir;
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));

    void SetUp() override { add_accounts(db); }
    std::vector<std::string> rows(std::string_view table) { return testing::dump_tables(db, {table}); }
};

TEST_F(CandleHistoryTables, CandlesStoredAllOrNothing) {
    EXPECT_FALSE(must(history::last_candle_day(db, "uid-ofz"))) << "no candles";
    // An empty list succeeds and writes nothing. For candles it does not mean "delete what is
    // stored", as it does for replace_history.
    must(history::save_candles(db, "uid-ofz", {}));
    EXPECT_TRUE(rows("invest_candle").empty());

    must(history::save_candles(db, "uid-ofz", {{ymd(2024, 3, 4), dec("101.50")}, {ymd(2024, 3, 1), dec("1000")}}));
    must(history::save_candles(db, "uid-sber", {{ymd(2024, 3, 9), dec("0")}}));
    // The answer is the latest day, not the last in the list, which was 1 March. The 9 March
    // candle of uid-sber does not count, since only the asked instrument is looked at.
    EXPECT_EQ(must(history::last_candle_day(db, "uid-ofz")), ymd(2024, 3, 4));

    // A stored day is replaced, and of two of one day in a list the later wins.
    must(history::save_candles(db, "uid-ofz", {{ymd(2024, 3, 1), dec("99.9")}, {ymd(2024, 3, 1), dec("99.10")}}));
    // Saving merges by day: 1 March goes from 1000 to 99.10, while 4 March, absent from the second
    // list, stays.
    EXPECT_EQ(rows("invest_candle"), (std::vector<std::string>{"invest_candle:'uid-ofz'|'2024-03-01'|'99.10'",
                                                               "invest_candle:'uid-ofz'|'2024-03-04'|'101.50'",
                                                               "invest_candle:'uid-sber'|'2024-03-09'|'0'"}));

    // The third insert is refused: nothing of the list stays.
    exec_sql(db,
             "CREATE TRIGGER refuse_candle BEFORE INSERT ON invest_candle WHEN NEW.day = '2024-03-07' "
             "BEGIN SELECT RAISE(ABORT, 'свеча отклонена'); END;");
    const auto before = rows("invest_candle");
    // By the time 7 March is refused, 5 March has been added and 1 March overwritten with 2.
    // RAISE(ABORT) undoes only its own statement, so going back to 99.10 takes a rollback of the
    // whole save.
    auto saved = history::save_candles(
        db, "uid-ofz",
        {{ymd(2024, 3, 5), dec("1")}, {ymd(2024, 3, 1), dec("2")}, {ymd(2024, 3, 7), dec("3")}, {ymd(2024, 3, 8), dec("4")}});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "база: свеча отклонена");
    EXPECT_EQ(rows("invest_candle"), before);
    EXPECT_FALSE(db.in_transaction());
}

TEST_F(CandleHistoryTables, ClosesComeAscendingWithTheirScale) {
    must(history::save_candles(db, "uid-ofz",
                               {{ymd(2024, 3, 5), dec("100.10")}, {ymd(2023, 12, 29), dec("98")}, {ymd(2024, 1, 9), dec("99.5")}}));
    must(history::save_candles(db, "uid-sber", {{ymd(2024, 1, 1), dec("300")}}));
    const auto closes = must(history::load_candles(db, "uid-ofz"));
    std::vector<std::string> seen;
    // Compares as text, because the text shows the scale: 100.10 must not come back as 100.1.
    for (const auto& [day, close] : closes) seen.push_back(notation::day_text(day) + " " + close.to_string());
    EXPECT_EQ(seen, (std::vector<std::string>{"2023-12-29 98", "2024-01-09 99.5", "2024-03-05 100.10"}));
    EXPECT_TRUE(must(history::load_candles(db, "uid-none")).empty());
}

TEST_F(CandleHistoryTables, StoredCandleTextsThatDoNotRead) {
    must(history::save_candles(db, "uid-ofz", {{ymd(2024, 3, 1), dec("100")}, {ymd(2024, 3, 2), dec("101")}}));
    exec_sql(db, "UPDATE invest_candle SET close = 'x' WHERE day = '2024-03-02'");
    auto closes = history::load_candles(db, "uid-ofz");
    // One unreadable close fails the whole read. Account history differs: there an unreadable
    // amount is taken as 0.
    ASSERT_FALSE(closes);
    EXPECT_TRUE(closes.error().starts_with("цена бумаги: ")) << closes.error();

    // Makes the close readable again in the same statement, so the error that follows can only be
    // about the day.
    exec_sql(db, "UPDATE invest_candle SET close = '101', day = '2024-13-01' WHERE day = '2024-03-02'");
    closes = history::load_candles(db, "uid-ofz");
    ASSERT_FALSE(closes);
    EXPECT_EQ(closes.error(), "не дата 2024-13-01: такого дня нет в календаре");
    // As text the broken day sorts after 2024-03-01, so it is the one taken as last, and it fails
    // to parse instead of being passed over for the readable one.
    auto last = history::last_candle_day(db, "uid-ofz");
    ASSERT_FALSE(last);
    EXPECT_EQ(last.error(), "не дата 2024-13-01: такого дня нет в календаре");
}

TEST_F(CandleHistoryTables, HistoryReplacedWholeOrNotAtAll) {
    const std::vector<HistoryPoint> first = {{ymd(2024, 3, 1), dec("1234.50"), dec("0")},
                                             {ymd(2024, 3, 2), dec("-10.00"), dec("99800.25")}};
    must(history::replace_history(db, "A1", first));
    must(history::replace_history(db, "A2", {{ymd(2024, 3, 1), dec("5"), dec("6")}}));
    EXPECT_EQ(must(history::load_history(db, "A1")), first);
    EXPECT_EQ(rows("invest_history"), (std::vector<std::string>{"invest_history:'A1'|'2024-03-01'|'1234.50'|'0'",
                                                                "invest_history:'A1'|'2024-03-02'|'-10.00'|'99800.25'",
                                                                "invest_history:'A2'|'2024-03-01'|'5'|'6'"}));

    // A day twice breaks the key: the account keeps what it had.
    const auto before = rows("invest_history");
    // Unlike candles, where the later of two equal days wins, a repeated day is an error here. The
    // March rows of A1 must survive it, so removing them and adding the new ones has to succeed or
    // fail as one.
    auto replaced = history::replace_history(
        db, "A1", {{ymd(2024, 4, 1), dec("1"), dec("1")}, {ymd(2024, 4, 1), dec("2"), dec("2")}});
    ASSERT_FALSE(replaced);
    EXPECT_TRUE(replaced.error().starts_with("база: нарушено ограничение — UNIQUE constraint failed")) << replaced.error();
    EXPECT_EQ(rows("invest_history"), before);

    auto stranger = history::replace_history(db, "no-such-account", {{ymd(2024, 4, 1), dec("1"), dec("1")}});
    ASSERT_FALSE(stranger);
    EXPECT_EQ(stranger.error(), "база: нарушено ограничение — FOREIGN KEY constraint failed");
    EXPECT_FALSE(db.in_transaction());

    // An empty list clears the account's history, and only that account's: the row of A2 stays.
    must(history::replace_history(db, "A1", {}));
    EXPECT_TRUE(must(history::load_history(db, "A1")).empty());
    EXPECT_EQ(rows("invest_history"), std::vector<std::string>{"invest_history:'A2'|'2024-03-01'|'5'|'6'"});
}

// A history written over another holds what the same one written alone holds:
// the rows that stay are left as they are, the others deleted, updated or added.
TEST(HistoryWrittenOver, HoldsWhatItHoldsWrittenAlone) {
    struct Row {
        int day;  // of March 2024
        const char* cash;
        const char* securities;
    };
    struct Case {
        const char* name;
        std::vector<Row> before;
        std::vector<Row> after;
        // Defaults to an empty script, so the loop can run it for every case without a check.
        const char* odd_rows = "";  // stored besides `before`, as no writer here stores them
    };
    // Days 9 and 10 are left out so that a case can add days inside the range as well as before
    // and after it. Days 6 and 7 carry equal figures, so only the day tells them apart.
    const std::vector<Row> week = {{4, "10", "100.50"}, {5, "10", "101.25"}, {6, "-2.50", "99"},
                                   {7, "-2.50", "99"},  {8, "0", "0"},       {11, "5", "5"}};
    // The second case changes cash on day 5, only the scale on day 6 (99 to 99.0) and securities
    // on day 11. The third drops days 4, 6 and 8 and adds 1, 9, 10 and 12. The last stores days as
    // a short text, a word and a blob, which sort after the regular days in SQLite, plus a regular
    // day that the new list lacks; all of them must go.
    const std::vector<Case> cases = {
        {"unchanged", week, week},
        {"figures changed, one only in its scale",
         week,
         {{4, "10", "100.50"}, {5, "11", "101.25"}, {6, "-2.50", "99.0"}, {7, "-2.50", "99"}, {8, "0", "0"}, {11, "5", "6"}}},
        {"days removed and added",
         week,
         {{1, "1", "1"}, {5, "10", "101.25"}, {7, "-2.50", "99"}, {9, "0", "0"}, {10, "0", "0"}, {11, "5", "5"}, {12, "5", "5"}}},
        {"everything gone", week, {}},
        {"from nothing", {}, week},
        {"odd stored days", week, week,
         "INSERT INTO invest_history VALUES ('A1', '2024-3-05', '1', '1'), ('A1', 'вчера', '1', '1'),"
         " ('A1', x'00', '1', '1'), ('A1', '2024-03-09', 1, 2);"},
    };
    auto points = [](const std::vector<Row>& rows) {
        std::vector<HistoryPoint> out;
        for (const Row& row : rows) out.push_back({ymd(2024, 3, row.day), dec(row.cash), dec(row.securities)});
        return out;
    };
    // A2 gets a row on 5 March, a day the week of A1 has too, so the writes under test run beside
    // another account's row for the same day, and the compared dump includes it.
    auto open_with_accounts = [](const testing::TempDir& dir) {
        store::Connection db =
            must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
        add_accounts(db);
        must(history::replace_history(db, "A2", {{ymd(2024, 3, 5), dec("7"), dec("8")}}));
        return db;
    };
    for (const Case& c : cases) {
        testing::TempDir over_dir;
        store::Connection over = open_with_accounts(over_dir);
        must(history::replace_history(over, "A1", points(c.before)));
        // Has to run between the two writes: the first would otherwise replace these rows, and the
        // second is the one that must clear them. Raw SQL is needed because a HistoryPoint cannot
        // hold such days.
        exec_sql(over, c.odd_rows);
        must(history::replace_history(over, "A1", points(c.after)));

        testing::TempDir alone_dir;
        store::Connection alone = open_with_accounts(alone_dir);
        must(history::replace_history(alone, "A1", points(c.after)));
        // The dump holds the stored texts, so a row wrongly left at 99 instead of 99.0 shows up
        // here.
        EXPECT_EQ(testing::dump_tables(over, {"invest_history"}), testing::dump_tables(alone, {"invest_history"}))
            << c.name;
        // Guards against both databases being wrong in the same way. The lists in the cases are in
        // ascending day order, as the read returns them, so they compare directly.
        EXPECT_EQ(must(history::load_history(over, "A1")), points(c.after)) << c.name;
    }
}

// One pass over all closes answers for each instrument what reading it alone answers;
// an instrument whose rows that pass cannot settle is left to the reading alone.
TEST_F(CandleHistoryTables, ClosesOfManyInstrumentsAsEachReadAlone) {
    must(history::save_candles(db, "uid-ofz", {{ymd(2024, 3, 5), dec("100.10")}, {ymd(2024, 3, 1), dec("98")}}));
    must(history::save_candles(db, "uid-sber", {{ymd(2024, 1, 1), dec("300")}}));
    // Comes after uid-sber, so the rows of uid-ofz are not written in one run. It adds 4 March and
    // replaces 98 by 98.00, which leaves three days.
    must(history::save_candles(db, "uid-ofz", {{ymd(2024, 3, 4), dec("99.5")}, {ymd(2024, 3, 1), dec("98.00")}}));
    must(history::save_candles(db, "uid-gazp", {{ymd(2024, 3, 4), dec("150")}}));
    // A broken close of an instrument outside the asked list must not spoil the answer for the
    // others.
    exec_sql(db, "UPDATE invest_candle SET close = 'x' WHERE instrument = 'uid-gazp'");  // not asked for

    const std::vector<std::string> asked = {"uid-ofz", "uid-sber", "uid-none"};
    auto all = must(history::load_candles_of(db, asked));
    // Each asked uid has an entry, even uid-none without candles, whose map is empty. A missing
    // entry has another meaning, shown further down.
    ASSERT_EQ(all.size(), asked.size());
    for (const auto& uid : asked) EXPECT_EQ(all.at(uid), must(history::load_candles(db, uid))) << uid;
    EXPECT_EQ(all.at("uid-ofz").size(), 3u);
    EXPECT_TRUE(all.at("uid-none").empty());

    // A close that does not read, and a second text of one day: left out.
    exec_sql(db, "INSERT INTO invest_candle VALUES ('uid-sber', '2024-01-02', 'x'), ('uid-ofz', '2024-3-04', '7')");
    all = must(history::load_candles_of(db, asked));
    // A missing entry tells the caller to read that instrument alone, while the empty map of
    // uid-none is a final answer. The call itself still succeeds.
    EXPECT_FALSE(all.contains("uid-sber"));
    EXPECT_FALSE(all.contains("uid-ofz"));
    EXPECT_TRUE(all.at("uid-none").empty());
    EXPECT_FALSE(history::load_candles(db, "uid-sber"));
    // Read alone, uid-ofz is no error: '2024-3-04' sorts after '2024-03-04' as text, and the later
    // one wins, so 7 stands in place of 99.5.
    EXPECT_EQ(must(history::load_candles(db, "uid-ofz")).at(ymd(2024, 3, 4)), dec("7"));
}

TEST_F(CandleHistoryTables, HistoryReadsInDayOrderWithUnreadableAmountsAsZero) {
    must(history::replace_history(db, "A1",
                                  {{ymd(2024, 3, 3), dec("3"), dec("30")},
                                   {ymd(2024, 3, 1), dec("1"), dec("10")},
                                   {ymd(2024, 3, 2), dec("2"), dec("20")}}));
    exec_sql(db, "UPDATE invest_history SET cash = 'abc' WHERE day = '2024-03-02';"
                 "UPDATE invest_history SET securities = '' WHERE day = '2024-03-03';");
    // An unreadable amount becomes 0 by itself: 2 March loses its cash but keeps securities of 20,
    // and 3 March keeps cash of 3.
    EXPECT_EQ(must(history::load_history(db, "A1")),
              (std::vector<HistoryPoint>{{ymd(2024, 3, 1), dec("1"), dec("10")},
                                         {ymd(2024, 3, 2), dec("0"), dec("20")},
                                         {ymd(2024, 3, 3), dec("3"), dec("0")}}));
    EXPECT_TRUE(must(history::load_history(db, "A2")).empty());

    // A day has no such fallback: a single unreadable one fails the whole history of the account.
    exec_sql(db, "UPDATE invest_history SET day = 'вчера' WHERE day = '2024-03-02'");
    auto loaded = history::load_history(db, "A1");
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().starts_with("не дата вчера: ")) << loaded.error();
}

TEST_F(CandleHistoryTables, WrittenHistoryIsWhatTheLinkedValueReads) {
    // The update has no WHERE, so A1 and A2 are both linked to the one folder, and the value asked
    // for that folder adds up the two.
    exec_sql(db,
             "INSERT INTO account(folder, bank, name, kind) VALUES ('t-invest/a1', 't-invest', 'Брокер', 'брокерский');"
             "UPDATE invest_account SET folder = 't-invest/a1';");
    must(history::replace_history(db, "A1", {{ymd(2024, 3, 1), dec("0"), dec("10.25")}}));
    must(history::replace_history(db, "A2", {{ymd(2024, 3, 2), dec("0"), dec("0.75")}}));
    EXPECT_EQ(must(history::securities_value(db, "t-invest/a1", ymd(2024, 3, 1))), dec("10.25"));
    // A1 has no point on 2 March, so its last earlier one counts: 10.25 + 0.75 = 11.00. On 1 March
    // A2 has no point yet and adds nothing, which gives the 10.25 above.
    EXPECT_EQ(must(history::securities_value(db, "t-invest/a1", ymd(2024, 3, 2))), dec("11.00"));
}

}  // namespace
}  // namespace korvelin
