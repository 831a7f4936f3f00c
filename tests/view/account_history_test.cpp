/*
 * Tests the day-by-day balance history of one account and the check that decides whether an
 * account may be archived. Each test stores statements, operations, hand-entered balances or
 * securities in its own ledger, asks the view for an answer and compares it as rows, text or JSON.
 * The helpers take amounts as whole hundredths and the view gives decimal text, so 100000 comes
 * back as 1000.00. A book must be taken after the rows it should see are stored, since it keeps
 * answering from what it held when it was read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/json.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/stored_rows.hpp"
#include "support/test_ledger.hpp"
#include "view/account_history.hpp"

namespace korvelin {
namespace {

using testing::must;

using testing::ymd;

// The account is fixed to t-bank/karta, so a test has to store its rows under that folder to see
// them. No book is involved: each call reads the database again and sees writes made since the
// last one.
struct HistoryFixture : ::testing::Test {
    std::vector<records::BalanceDay> history(Day from, Day to) {
        return must(view::accounts::history(ledger.db(), "t-bank/karta", from, to));
    }
    // Puts a row on one line, such as "2024-03-02 974.50". A day without a balance reads "null"
    // and an unknown one ends in " ?", so both conditions can be checked in a single comparison.
    std::vector<std::string> balances(Day from, Day to) {
        std::vector<std::string> out;
        for (const auto& row : history(from, to)) {
            out.push_back(row.day + " " + (row.balance ? *row.balance : "null") +
                          (row.unknown ? " ?" : ""));
        }
        return out;
    }
    testing::TestLedger ledger;
};

using History = HistoryFixture;

TEST_F(History, EveryDayOfTheRangeAscendingAndNothingForAReversedRange) {
    ledger.account("t-bank/karta", "Карта", "K-1");
    const auto statement =
        testing::store_statement(ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 3, 1), ymd(2024, 3, 31), 100000});
    testing::store_operation(ledger.db(), statement, {ymd(2024, 3, 1), -2550});
    testing::store_operation(ledger.db(), statement, {ymd(2024, 3, 3), 10000});

    // 1000.00 less 25.50 on the first day is 974.50. The second has no operation and carries it
    // on, and 100.00 on the third makes 1074.50.
    EXPECT_EQ(balances(ymd(2024, 3, 1), ymd(2024, 3, 3)),
              (std::vector<std::string>{"2024-03-01 974.50", "2024-03-02 974.50", "2024-03-03 1074.50"}));
    // A range whose end precedes its start is an empty answer, not an error.
    EXPECT_TRUE(history(ymd(2024, 3, 3), ymd(2024, 3, 1)).empty());
    // Both ends are inclusive, so one day gives one row. Its balance still counts the operation of
    // 03-01, before the range.
    EXPECT_EQ(balances(ymd(2024, 3, 2), ymd(2024, 3, 2)), std::vector<std::string>{"2024-03-02 974.50"});
}

TEST_F(History, DaysBetweenDisagreeingHandBalancesWithoutStatementsAreUnknown) {
    ledger.account("t-bank/karta", "Карта", "K-1");
    // This statement ends in January, so no statement covers the days between the two hand
    // balances in March.
    testing::store_statement(ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 1, 1), ymd(2024, 1, 31), 0});
    // 1000.00 on 03-01 and 900.00 on 03-10 with no operation between: they disagree.
    ledger.snapshot("t-bank/karta", ymd(2024, 3, 1), 100000).snapshot("t-bank/karta", ymd(2024, 3, 10), 90000);

    // 2024 is a leap year: row 0 is 02-29, row 1 is 03-01, rows 2 to 9 are 03-02 to 03-09, and row
    // 10 is 03-10.
    const auto rows = balances(ymd(2024, 2, 29), ymd(2024, 3, 11));
    ASSERT_EQ(rows.size(), 12u);
    // The day before the first hand balance takes its value, although the January statement opened
    // at zero.
    EXPECT_EQ(rows[0], "2024-02-29 1000.00");
    EXPECT_EQ(rows[1], "2024-03-01 1000.00");  // the day of a hand balance is never unknown
    // Only the mark at the end is checked, not which balance these days carry.
    for (std::size_t i = 2; i <= 9; ++i) EXPECT_EQ(rows[i].substr(rows[i].size() - 2), " ?") << rows[i];
    EXPECT_EQ(rows[10], "2024-03-10 900.00");
    EXPECT_EQ(rows[11], "2024-03-11 900.00");
}

TEST_F(History, StatementsCoveringTheDaysBetweenLeaveNothingUnknown) {
    ledger.account("t-bank/karta", "Карта", "K-1");
    // The hand balances disagree by 100.00 just as in the test above, but here one statement runs
    // from January to the end of March and covers every day between them.
    testing::store_statement(ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 1, 1), ymd(2024, 3, 31), 0});
    ledger.snapshot("t-bank/karta", ymd(2024, 3, 1), 100000).snapshot("t-bank/karta", ymd(2024, 3, 10), 90000);

    for (const auto& row : history(ymd(2024, 3, 1), ymd(2024, 3, 10))) EXPECT_FALSE(row.unknown) << row.day;
}

TEST_F(History, AgreeingHandBalancesLeaveNothingUnknown) {
    ledger.account("t-bank/karta", "Карта", "K-1");
    const auto statement = testing::store_statement(ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 1, 1), ymd(2024, 1, 31), 0});
    // The 50.00 received on 01-10 explains the whole step from 1000.00 to 1050.00, so the two hand
    // balances agree.
    testing::store_operation(ledger.db(), statement, {ymd(2024, 1, 10), 5000});
    ledger.snapshot("t-bank/karta", ymd(2024, 1, 5), 100000).snapshot("t-bank/karta", ymd(2024, 1, 20), 105000);

    for (const auto& row : history(ymd(2024, 1, 5), ymd(2024, 1, 20))) EXPECT_FALSE(row.unknown) << row.day;
}

TEST_F(History, ADayWithoutACashBalanceHasNone) {
    ledger.account("t-bank/karta", "Карта", "K-1");
    // No opening: the statement alone gives no balance on any day.
    testing::store_statement(ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 3, 1), ymd(2024, 3, 31)});
    // A missing balance is not an unknown one: the text ends in "null" without the " ?" mark. Each
    // day of the range still gets its row.
    EXPECT_EQ(balances(ymd(2024, 3, 1), ymd(2024, 3, 2)), (std::vector<std::string>{"2024-03-01 null", "2024-03-02 null"}));
    // An account the database does not know at all reads the same way.
    EXPECT_EQ(must(view::accounts::history(ledger.db(), "x-bank/none", ymd(2024, 3, 1), ymd(2024, 3, 1))).at(0).balance,
              std::nullopt);
}

TEST_F(History, LinkedSecuritiesAreAddedToTheCashButNeverShownAlone) {
    ledger.account("t-bank/karta", "Карта", "K-1");
    testing::store_statement(ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 3, 2), ymd(2024, 3, 31), 100000});
    // The folder column ties the brokerage account to the card. A securities value holds until the
    // next one: 1000.00 + 10.25 gives 1010.25 on 03-01 and 03-02, and 1000.00 + 20.50 gives
    // 1020.50 from 03-03.
    ledger.sql(
        "INSERT INTO invest_account(id, name, kind, folder) VALUES ('B1', 'Брокерский', 'broker', 't-bank/karta');"
        "INSERT INTO invest_history(account, day, cash, securities) VALUES "
        "('B1', '2024-02-28', '0', '10.25'), ('B1', '2024-03-03', '0', '20.50');");
    // The statement's opening is the balance of the evening before it begins; on 02-28
    // and 02-29 only the securities have a value, and that alone is not a balance.
    EXPECT_EQ(balances(ymd(2024, 2, 28), ymd(2024, 3, 4)),
              (std::vector<std::string>{"2024-02-28 null", "2024-02-29 null", "2024-03-01 1010.25",
                                        "2024-03-02 1010.25", "2024-03-03 1020.50", "2024-03-04 1020.50"}));
}

TEST_F(History, WrittenAsTheInterfaceReadsIt) {
    ledger.account("t-bank/karta", "Карта", "K-1");
    testing::store_statement(ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 3, 1), ymd(2024, 3, 31)});
    ledger.snapshot("t-bank/karta", ymd(2024, 3, 2), 123456);
    // Compared as exact text, so the order of the keys and the balance being a string are fixed
    // here too. The hand balance of 03-02 also gives 03-01 its value, as no operation lies
    // between.
    EXPECT_EQ(records::to_json(history(ymd(2024, 3, 1), ymd(2024, 3, 2))),
              R"([{"day":"2024-03-01","balance":"1234.56","unknown":false},)"
              R"({"day":"2024-03-02","balance":"1234.56","unknown":false}])");
    EXPECT_EQ(records::to_json(history(ymd(2024, 3, 2), ymd(2024, 3, 1))), "[]");
}

// The history kept with a book: asked again of the same book, the kept text, whatever the
// rows say since (the book goes with any write); another range of that book is worked
// out from what the book holds, and a book read afresh reads the rows as they stand.
TEST_F(History, KeptWithTheBookPerAccountAndRange) {
    ledger.account("t-bank/karta", "Карта", "K-1");
    const auto statement =
        testing::store_statement(ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 3, 1), ymd(2024, 3, 31), 100000});
    testing::store_operation(ledger.db(), statement, {ymd(2024, 3, 2), -2550});
    // Asks through the book, which keeps the JSON text it has made; fresh below goes past the book
    // to the rows.
    const auto kept = [&](const ledger::Book& book, Day from, Day to) {
        return *must(view::accounts::kept_history(ledger.db(), book, "t-bank/karta", from, to)).json;
    };
    const auto fresh = [&](Day from, Day to) { return records::to_json(history(from, to)); };
    const ledger::Book book = ledger.book();
    const std::string first = kept(book, ymd(2024, 3, 1), ymd(2024, 3, 3));
    EXPECT_EQ(first, fresh(ymd(2024, 3, 1), ymd(2024, 3, 3)));
    // Worked out before the snapshot is stored, because afterwards the rows no longer give this
    // answer.
    const std::string longer = fresh(ymd(2024, 3, 1), ymd(2024, 3, 4));
    // Sets 500.00 on a day that stood at 974.50. The book already taken knows nothing of it.
    ledger.snapshot("t-bank/karta", ymd(2024, 3, 2), 50000);
    EXPECT_EQ(kept(book, ymd(2024, 3, 1), ymd(2024, 3, 3)), first);
    EXPECT_NE(fresh(ymd(2024, 3, 1), ymd(2024, 3, 3)), first);
    // This book was never asked for the range to 03-04, so no text was kept for it. Matching the
    // answer from before the snapshot shows that it comes from the book's own data.
    EXPECT_EQ(kept(book, ymd(2024, 3, 1), ymd(2024, 3, 4)), longer);
    const ledger::Book again = ledger.book();
    EXPECT_EQ(kept(again, ymd(2024, 3, 1), ymd(2024, 3, 3)), fresh(ymd(2024, 3, 1), ymd(2024, 3, 3)));
    EXPECT_EQ(kept(again, ymd(2024, 3, 1), ymd(2024, 3, 4)), fresh(ymd(2024, 3, 1), ymd(2024, 3, 4)));
}

struct CheckArchivableFixture : ::testing::Test {
    // A fixed day inside the March statement of card, so the results don't depend on the clock.
    const Day kToday = day::from_ymd(2024, 3, 20);
    // A RUB account "Карта" whose statement opens at `opening` and has one operation.
    void card(std::optional<std::int64_t> opening, std::int64_t spent = 0) {
        ledger.account("t-bank/karta", "Карта", "K-1");
        const auto statement =
            testing::store_statement(ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 3, 1), ymd(2024, 3, 31), opening});
        // What was spent is given as a positive number and stored as a negative operation; 0
        // stores none.
        if (spent != 0) testing::store_operation(ledger.db(), statement, {ymd(2024, 3, 5), -spent});
    }
    // Takes a new book on each call, so rows stored between two checks count in the second.
    Status check(std::string_view folder = "t-bank/karta") {
        const ledger::Book book = ledger.book();
        return view::accounts::check_archivable(ledger.db(), book, folder, kToday);
    }
    testing::TestLedger ledger;
};

using CheckArchivable = CheckArchivableFixture;

TEST_F(CheckArchivable, AnEmptyAccountMayGo) {
    card(100000, 100000);
    EXPECT_TRUE(check().ok()) << check().error();
}

TEST_F(CheckArchivable, AKopeckLeftIsRefused) {
    // One hundredth below zero is enough: a debt blocks archiving as much as money left over.
    card(0, 1);
    const Status refused = check();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Карта: на счёте -0.01 RUB — в архив можно только пустой счёт");
}

TEST_F(CheckArchivable, AnUnknownBalanceIsRefused) {
    // Without an opening there is no balance to compare with zero, so the refusal has its own
    // message, asking for a balance by hand.
    card(std::nullopt);
    const Status refused = check();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "Карта: остаток неизвестен — введите остаток (0 на день закрытия), затем архивируйте");
}

TEST_F(CheckArchivable, AnAccountWithoutStatementsMayGoWhateverItsBalance) {
    // 5000.00 entered by hand doesn't block the account, since it has no statements. A folder that
    // isn't stored passes in the same way.
    ledger.account("cash/wallet", "Кошелёк", "CASH-1").snapshot("cash/wallet", ymd(2024, 3, 1), 500000);
    EXPECT_TRUE(check("cash/wallet").ok());
    EXPECT_TRUE(check("x-bank/unknown").ok());
}

TEST_F(CheckArchivable, TheBalanceIsTheOneTheOverviewShows) {
    // The statements end before today: the balance of their last day counts.
    ledger.account("alfa/usd", "Доллары", "U-1", "USD");
    const auto statement =
        testing::store_statement(ledger.db(), {"alfa/usd", "U-1", ymd(2024, 2, 1), ymd(2024, 2, 29), 1000, std::nullopt, "USD"});
    // 10.00 less 2.50 leaves 7.50 on 02-29, and that is what counts on 03-20.
    testing::store_operation(ledger.db(), statement, {ymd(2024, 2, 10), -250});
    const Status refused = check("alfa/usd");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Доллары: на счёте 7.50 USD — в архив можно только пустой счёт");

    // Linked securities are money on the account too.
    card(100000, 100000);
    // The card itself comes to 0.00, so the 5.00 in the refusal is the securities value alone,
    // carried from 03-01 to the day of the check.
    ledger.sql(
        "INSERT INTO invest_account(id, name, kind, folder) VALUES ('B1', 'Брокерский', 'broker', 't-bank/karta');"
        "INSERT INTO invest_history(account, day, cash, securities) VALUES ('B1', '2024-03-01', '0', '5');");
    EXPECT_EQ(check().error(), "Карта: на счёте 5.00 RUB — в архив можно только пустой счёт");
}

}  // namespace
}  // namespace korvelin
