// Broker money written as the statement of the linked ledger account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "invest/posting.hpp"
#include "records/edit.hpp"
#include "store/invest.hpp"
#include "store/schema.hpp"
#include "store/undo.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using testing::exec_sql;
using testing::must;
using testing::query_int;
using testing::query_text;
using testing::ymd;

// For literals in tests: must takes the parsed value, so the text has to be a valid decimal.
Decimal dec(std::string_view text) { return must(Decimal::parse(text)); }

// Later than the operations' day, 2024-03-01, so the end of a statement's cover can be told from
// the day of its operations.
const Day kToday = ymd(2024, 3, 20);

// Fills the broker's tables directly, with no broker asked, then posts them to the ledger. The
// usual order is account, save, post, and the checks read the ledger with plain SQL.
struct BrokerPosting : ::testing::Test {
    testing::TempDir dir;
    store::Connection db =
        must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));

    // Sets no ledger folder: linking the account to the ledger is left to the posting.
    void account(const std::string& id, const std::string& name = "Брокерский счёт") {
        store::InvestAccount a;
        a.id = id;
        a.name = name;
        a.kind = "брокерский";
        must(store::invest::upsert_account(db, a));
    }
    // By default an executed rouble operation of A1 without an instrument. Time and day are
    // separate fields, so a test that changes one has to think of the other.
    store::InvestOperation op(std::string id, std::string kind, std::string payment, std::string account = "A1",
                              std::optional<std::string> instrument = std::nullopt, std::int64_t quantity = 0,
                              std::string currency = "RUB", std::string state = "EXECUTED") {
        store::InvestOperation o;
        o.id = std::move(id);
        o.account = std::move(account);
        o.time = must(moment::parse("2024-03-01T09:15:00Z"));
        o.day = ymd(2024, 3, 1);
        o.kind = std::move(kind);
        o.state = std::move(state);
        o.instrument = std::move(instrument);
        o.payment = dec(payment);
        o.currency = std::move(currency);
        o.quantity = quantity;
        return o;
    }
    void save(const std::vector<store::InvestOperation>& ops) { must(store::invest::save_operations(db, ops)); }
    // Returns how many statements were written, not how many operations. It expects success, so a
    // test of a failing write calls post_operations itself.
    std::uint64_t post() { return must(invest::posting::post_operations(db, kToday, testing::kImportStamp)); }
};

TEST_F(BrokerPosting, TypesPostAsKindAndTitle) {
    account("A1");
    // The only instrument saved. Operations naming the uid "unknown" show what a title looks like
    // when no name can be found.
    store::InvestInstrument bond;
    bond.uid = "B1";
    bond.name = "ОФЗ 26238";
    bond.kind = "bond";
    must(store::invest::save_instrument(db, bond));
    auto named = [&](std::string id, std::string kind, std::string payment, std::string uid, std::int64_t qty = 0) {
        return op(std::move(id), std::move(kind), std::move(payment), "A1", std::move(uid), qty);
    };
    auto own = op("o08", "COUPON", "5", "A1", "unknown");
    // Several kinds look like others. INPUT_FOO posts as INPUT does, while INPUT_SECURITIES, with
    // the same beginning, is not posted. OUT_FEE is a fee and not a withdrawal, and TAX_WITH_FEE
    // is a tax and not a fee.
    save({op("o01", "INPUT_FOO", "100"), op("o02", "INPUT_SECURITIES", "100"), op("o03", "OUT_FEE", "-1"),
          op("o04", "TAX_WITH_FEE", "-2"), named("o05", "BUY", "-300", "B1", 3), named("o06", "SELL", "310", "B1", 1),
          named("o07", "COUPON", "12", "B1"), own, op("o09", "BUY", "-30", "A1", "unknown", 3),
          op("o10", "OUTPUT", "-50"), op("o11", "BROKER_FEE", "-3"), named("o12", "BOND_REPAYMENT_FULL", "1000", "B1"),
          op("o13", "DIVIDEND", "7"), op("o14", "BOND_TAX", "-1")});
    // Fourteen operations of one account make one statement.
    EXPECT_EQ(post(), 1u);
    struct Case {
        std::string doc, kind, title;
    };
    // Trades carry the quantity after the name, even when it is 1. With an unknown instrument the
    // name drops out without leaving a double space: "Покупка × 3".
    const std::vector<Case> cases = {
        {"o01", "transfer_in", "Пополнение брокерского счета"},
        {"o03", "fee", "Комиссия брокера"},
        {"o04", "invest_tax", "Налог брокера:"},
        {"o05", "invest_trade", "Покупка ОФЗ 26238 × 3"},
        {"o06", "invest_trade", "Продажа ОФЗ 26238 × 1"},
        {"o07", "coupon", "Купон ОФЗ 26238"},
        {"o08", "coupon", "Купон"},
        {"o09", "invest_trade", "Покупка × 3"},
        {"o10", "transfer_out", "Вывод средств с брокерского счета"},
        {"o11", "fee", "Комиссия брокера"},
        {"o12", "invest_trade", "Погашение ОФЗ 26238"},
        {"o13", "dividend", "Дивиденды"},
        {"o14", "invest_tax", "Налог брокера:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(query_text(db, "SELECT kind FROM operation WHERE doc_id = '" + c.doc + "'"), c.kind);
        EXPECT_EQ(query_text(db, "SELECT description FROM operation WHERE doc_id = '" + c.doc + "'"), c.title);
    }
    // Checked apart from the table, since o02 must have no row at all.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM operation WHERE doc_id = 'o02'"), 0);
    EXPECT_EQ(query_text(db, "SELECT a.bank FROM account a JOIN invest_account i ON i.folder = a.folder"), "t-invest");
}

TEST_F(BrokerPosting, RoundsHalfToEvenKeepsIdentityExactAndMoscowTime) {
    account("A1");
    // 21:30 UTC is 00:30 of the next day in Moscow, so this operation tells the two clocks apart.
    auto late = op("p2", "INPUT", "10.015");
    late.time = must(moment::parse("2024-03-01T21:30:00Z"));
    save({op("p1", "INPUT", "10.005"), late});
    EXPECT_EQ(post(), 1u);
    // 10.005 is 1000.5 hundredths and goes down to the even 1000; 10.015 is 1001.5 and goes up to
    // the even 1002. Rounding halves up would give 1001 for the first.
    EXPECT_EQ(query_int(db, "SELECT amount FROM operation WHERE doc_id = 'p1'"), 1000);
    EXPECT_EQ(query_int(db, "SELECT amount FROM operation WHERE doc_id = 'p2'"), 1002);
    EXPECT_EQ(query_text(db, "SELECT time FROM operation WHERE doc_id = 'p2'"), "00:30");
    // The time is shown by Moscow, but the date stays 2024-03-01, the day stored with the
    // operation, and does not move to 2 March.
    EXPECT_EQ(query_text(db, "SELECT book_date FROM operation WHERE doc_id = 'p2'"), "2024-03-01");
    // The identity hashes one line for each operation: id, exact payment and ledger kind. It uses
    // 10.005 and not the rounded 1000, so payments that round alike still give different
    // identities.
    EXPECT_EQ(query_text(db, "SELECT file_sha256 FROM statement"),
              "t-invest:" + sha256::hex_of("p1|10.005|transfer_in\np2|10.015|transfer_in\n"));
    // Agrees with the posted amounts: 1000 + 1002.
    EXPECT_EQ(query_int(db, "SELECT closing FROM statement"), 2002);
}

TEST_F(BrokerPosting, SecondRunKeepsIdentityFingerprintsAndPickedCategory) {
    account("A1");
    save({op("q1", "INPUT", "100"), op("q2", "BROKER_FEE", "-1")});
    post();
    // Identity and fingerprints are read before the second run, to be compared with what it
    // writes.
    const auto sha = query_text(db, "SELECT file_sha256 FROM statement");
    const auto fps = query_text(db, "SELECT group_concat(fp, ',') FROM (SELECT fp FROM operation ORDER BY doc_id)");
    // A picked category is tied to account and fingerprint, not to the operation's row. It
    // outlives a second posting only if the fingerprint comes out the same.
    exec_sql(db, "INSERT INTO op_category(account, fp, category) SELECT account, fp, (SELECT MIN(id) FROM category) "
                 "FROM operation WHERE doc_id = 'q2'");
    post();
    EXPECT_EQ(query_text(db, "SELECT file_sha256 FROM statement"), sha);
    EXPECT_EQ(query_text(db, "SELECT group_concat(fp, ',') FROM (SELECT fp FROM operation ORDER BY doc_id)"), fps);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM op_category c JOIN operation o ON o.fp = c.fp AND o.account = "
                            "c.account WHERE o.doc_id = 'q2'"),
              1);
    // The second run replaces the statement: still one statement and two operations, not twice as
    // many.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM statement"), 1);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM operation"), 2);
}

TEST_F(BrokerPosting, TakenNameGetsTheBrokerSuffix) {
    // A party's label is no account's name.
    must(store::undo::apply(db, records::Edit{records::edit::AddParty{"Брокерский счёт", "income"}}));
    // The party already has this name when the account is posted, so the posting must choose
    // another one, although no ledger account is called that.
    account("A1");
    save({op("r1", "INPUT", "100")});
    post();
    EXPECT_EQ(query_text(db, "SELECT a.name FROM account a JOIN invest_account i ON i.folder = a.folder"),
              "Брокерский счёт (Т-Инвестиции)");
}

// The broker allows one name for several accounts; the ledger does not.
TEST_F(BrokerPosting, AccountsOfOneNameGetDistinctLedgerNames) {
    // A bank account the user named the same way.
    must(store::undo::apply(db, records::Edit{records::edit::AddContract{"t-bank", "40817810000000000001",
                                                                         std::nullopt, "Брокерский счёт"}}));
    // The two ids differ in their last four digits, which is what the longer suffix shows.
    account("2000111111");
    account("2000222222");
    save({op("r1", "INPUT", "100", "2000111111"), op("r2", "INPUT", "200", "2000222222")});
    post();
    const std::string names = "SELECT group_concat(name, ' | ') FROM (SELECT name FROM account ORDER BY name)";
    // The bank account keeps the plain name. The first broker account gets the short suffix; the
    // second finds that taken too and adds the end of its id, 2222.
    EXPECT_EQ(query_text(db, names),
              "Брокерский счёт | Брокерский счёт (Т-Инвестиции) | Брокерский счёт (Т-Инвестиции, 2222)");
    EXPECT_EQ(query_text(db, "SELECT a.name FROM account a JOIN invest_account i ON i.folder = a.folder "
                             "WHERE i.id = '2000222222'"),
              "Брокерский счёт (Т-Инвестиции, 2222)");
    // The links hold: a later run renames nothing.
    post();
    EXPECT_EQ(query_text(db, names),
              "Брокерский счёт | Брокерский счёт (Т-Инвестиции) | Брокерский счёт (Т-Инвестиции, 2222)");
    // Each broker account has a ledger folder of its own, so their money is never mixed.
    EXPECT_EQ(query_int(db, "SELECT COUNT(DISTINCT folder) FROM invest_account"), 2);
}

TEST_F(BrokerPosting, NothingToPostLinksButWritesNothing) {
    account("A1");
    // Each operation is left out for a reason of its own: the first was cancelled, the second is
    // in dollars, the third moves no money.
    save({op("s1", "INPUT", "100", "A1", std::nullopt, 0, "RUB", "CANCELED"), op("s2", "INPUT", "100", "A1",
          std::nullopt, 0, "USD"), op("s3", "INPUT", "0")});
    EXPECT_EQ(post(), 0u);
    // The account is linked to the ledger even though no statement is written.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM invest_account WHERE folder IS NOT NULL"), 1);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM statement"), 0);
}

TEST_F(BrokerPosting, OnlyUnpostedTypesGiveEmptyStatementsOneEachAccount) {
    account("A1", "Первый");
    account("A2", "Второй");
    // Executed rouble operations with a payment, unlike those of the test above. They give the
    // account a statement, though their type puts no operation in it.
    save({op("t1", "INPUT_SECURITIES", "100", "A1"), op("t2", "INPUT_SECURITIES", "100", "A2")});
    EXPECT_EQ(post(), 2u);
    // The two statements have the same period, the same zero sums and no operations, yet each
    // account must get its own. The period starts on the day of the operation and the cover runs
    // to kToday.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM statement WHERE opening = 0 AND closing = 0 AND period_from = "
                            "'2024-03-01' AND covered_to = '2024-03-20'"),
              2);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM operation"), 0);
}

TEST_F(BrokerPosting, FailingWriteKeepsThePreviousStatement) {
    account("A1");
    save({op("u1", "INPUT", "100")});
    post();
    // Adds to u1, so the next posting has to write a statement of both operations in place of the
    // first.
    save({op("u2", "INPUT", "50")});
    // Makes every insert of an operation fail, and so breaks the posting part way. A temporary
    // trigger belongs to this connection and never reaches the database file.
    exec_sql(db, "CREATE TEMP TRIGGER refuse BEFORE INSERT ON operation BEGIN SELECT RAISE(ABORT, 'отказ'); END");
    EXPECT_FALSE(invest::posting::post_operations(db, kToday, testing::kImportStamp));
    exec_sql(db, "DROP TRIGGER refuse");
    // The old statement must come through whole: u1 is still there and the closing is 100 roubles,
    // 10000. With u2 posted it would be 15000.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM operation WHERE doc_id = 'u1'"), 1);
    EXPECT_EQ(query_int(db, "SELECT closing FROM statement"), 10000);
}

}  // namespace
}  // namespace korvelin
