/*
 * Tests the list of accounts as of a given day: which accounts it holds and in what order, with
 * their balances, rouble values, staleness and statements. Most tests store accounts and
 * statements in a ledger and list them straight from the database; others go through a book, and
 * one compares the two ways date by date. Rates come from the caller by currency, so a balance has
 * a rouble value only when its currency is among them. Amounts are stored as whole hundredths and
 * listed as decimal text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "notation/day.hpp"
#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "store/registry.hpp"
#include "support/balances_world.hpp"
#include "support/temp_dir.hpp"
#include "support/must.hpp"
#include "view/accounts.hpp"
#include "view/overview_fixture.hpp"

namespace korvelin {
namespace {

using testing::dec;
using testing::march;
using testing::stated;
using testing::TestLedger;

// Returns a reference into the vector it is given, so the list must outlive its use. An absent
// account throws and fails the test with its folder in the message, instead of reading a row that
// isn't there.
const records::AccountRow& row_of(const std::vector<records::AccountRow>& rows, std::string_view id) {
    for (const auto& row : rows)
        if (row.id == id) return row;
    throw std::runtime_error("нет счёта " + std::string(id));
}

// Lists as of 20 March unless told otherwise, with a rate for the rouble alone. The expected
// balances, dates and stale flags below are worked out from that day.
struct AccountsList : ::testing::Test {
    std::vector<records::AccountRow> list(Day day = march(20), view::overview::DayRates rates = {{"RUB", dec("1")}}) {
        return testing::must(view::accounts::list(ledger.db(), day, rates));
    }
    TestLedger ledger;
};

TEST_F(AccountsList, StaleFromFifteenDaysBeforeTheDay) {
    struct Case {
        const char* folder;
        const char* contract;
        Day covered_to;
        bool stale;
    };
    // Counted back from 20 March: 5 March is 15 days before and stale, 6 March is 14 days before
    // and not. Coverage that runs past the day asked, to 25 March, isn't stale either.
    const std::vector<Case> cases{
        {.folder = "t-bank/a", .contract = "40817810000000000001", .covered_to = march(5), .stale = true},
        {.folder = "t-bank/b", .contract = "40817810000000000002", .covered_to = march(6), .stale = false},
        {.folder = "t-bank/c", .contract = "40817810000000000003", .covered_to = march(25), .stale = false},
    };
    for (const Case& c : cases) {
        ledger.account(c.folder, c.folder, c.contract);
        stated(ledger, c.contract, "RUB", march(1), c.covered_to, 10000);
    }
    const auto rows = list();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // The end of coverage is shown as stored, even when it lies after the day of the list.
        EXPECT_EQ(row_of(rows, c.folder).data_to, notation::day_text(c.covered_to));
        EXPECT_EQ(row_of(rows, c.folder).stale, c.stale);
    }
}

// Statements that begin on one day are taken in the order they were imported, the
// longer one first here, not by where they end: listed so, and of their openings the
// later import's decides the balance.
TEST_F(AccountsList, StatementsOfOneFirstDayInTheOrderOfTheirImport) {
    ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    stated(ledger, "40817810000000000001", "RUB", march(1), march(25), 100000);
    stated(ledger, "40817810000000000001", "RUB", march(1), march(10), 50000);
    // Imported last but listed first, because the first day decides before the order of import
    // does.
    stated(ledger, "40817810000000000001", "RUB", day::from_ymd(2024, 2, 1), day::from_ymd(2024, 2, 29), 100000);
    const auto rows = list();
    const records::AccountRow& row = row_of(rows, "t-bank/karta");
    std::vector<std::string> ends;
    for (const records::StatementRow& s : row.statements) ends.push_back(s.to);
    EXPECT_EQ(ends, (std::vector<std::string>{"2024-02-29", "2024-03-25", "2024-03-10"}));
    // Both March statements open on the same day, at 1000.00 and at 500.00. The second import
    // gives 500.00, although it ends on 10 March and the other reaches past the 20th.
    EXPECT_EQ(row.balance, "500.00");
}

// The statements of a range: those that reach into it, each account's in the list's
// order, one account's when named; every one of an account in range is its kept list
// itself. A stored day that does not read keeps its row.
TEST_F(AccountsList, StatementsThatReachIntoARange) {
    ledger.account("t-bank/karta", "Карта", "40817810000000000001").account("alfa/vklad", "Вклад", "40817810000000000002");
    stated(ledger, "40817810000000000001", "RUB", day::from_ymd(2024, 1, 1), day::from_ymd(2024, 1, 31), 100000);
    stated(ledger, "40817810000000000001", "RUB", day::from_ymd(2024, 2, 1), day::from_ymd(2024, 2, 29), 100000);
    stated(ledger, "40817810000000000001", "RUB", march(1), march(31), 100000);
    stated(ledger, "40817810000000000002", "RUB", day::from_ymd(2024, 2, 10), march(5), 100000);
    // Taken once all four statements are stored, since the ranges below are answered from this
    // book.
    const ledger::Book book = ledger.book();
    // Flattens the answer to "account from..to" lines, so one comparison checks the accounts,
    // their order and the order of the statements within each.
    const auto ranges = [&](std::optional<std::string> only, Day start, Day end) {
        std::vector<std::string> out;
        for (const records::AccountStatements& a : testing::must(view::accounts::statements(ledger.db(), book, only, start, end)))
            for (const records::StatementRow& s : a.statements) out.push_back(a.account + " " + s.from + ".." + s.to);
        return out;
    };
    // The alfa statement begins in February but ends on 5 March, so it reaches into the range. It
    // is listed with its own dates, not cut to those asked for.
    EXPECT_EQ(ranges(std::nullopt, march(1), march(31)),
              (std::vector<std::string>{"alfa/vklad 2024-02-10..2024-03-05", "t-bank/karta 2024-03-01..2024-03-31"}));
    // Touching the range by one day is enough at either end: one statement ends on 29 February,
    // another begins on 1 March. The January one stays out.
    EXPECT_EQ(ranges(std::nullopt, day::from_ymd(2024, 2, 29), march(1)),
              (std::vector<std::string>{"alfa/vklad 2024-02-10..2024-03-05", "t-bank/karta 2024-02-01..2024-02-29",
                                        "t-bank/karta 2024-03-01..2024-03-31"}));
    // The range ends on the very day the January statement begins, which still counts as reaching
    // it.
    EXPECT_EQ(ranges("t-bank/karta", day::from_ymd(2023, 1, 1), day::from_ymd(2024, 1, 1)),
              (std::vector<std::string>{"t-bank/karta 2024-01-01..2024-01-31"}));
    // A folder that isn't stored gives an empty answer, not an error.
    EXPECT_TRUE(ranges("нет/такого", day::from_ymd(2023, 1, 1), march(31)).empty());

    // The list is a temporary that ends with this statement, so the statements are copied out of
    // it rather than held by reference.
    const records::SharedList<records::StatementRow> all = row_of(list(), "t-bank/karta").statements;
    // Compares addresses, not contents: with all three statements in range, the result has to
    // refer to the same rows as the list passed in.
    EXPECT_EQ(&view::accounts::reaching(all, day::from_ymd(2024, 1, 1), march(31)).rows(), &all.rows());
    // The start can't be read as a day, the end can. The row is kept while its end doesn't rule it
    // out, as for 1 to 2 March, and dropped for April, which begins after 31 March.
    records::StatementRow unread;
    unread.from = "1 марта";
    unread.to = "2024-03-31";
    EXPECT_EQ(view::accounts::reaching(std::vector<records::StatementRow>{unread}, march(1), march(2)).size(), 1u);
    EXPECT_EQ(view::accounts::reaching(std::vector<records::StatementRow>{unread}, day::from_ymd(2024, 4, 1),
                                       day::from_ymd(2024, 4, 2)).size(), 0u);
}

TEST_F(AccountsList, BalanceOfTheLastCoveredDayWhenTheDayHasNone) {
    ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    // 1000.00 less 250.50 is 749.50. Coverage ends on 5 March, so that day's balance stands for
    // the 20th and as_of names the day it belongs to.
    stated(ledger, "40817810000000000001", "RUB", march(1), march(5), 100000, {{march(3), -25050, "Оплата в АПТЕКА"}});
    const auto rows = list();
    const auto& row = rows.at(0);
    EXPECT_EQ(row.balance, "749.50");
    EXPECT_EQ(row.balance_rub, row.balance);  // a rouble balance is its own rouble value
    EXPECT_EQ(row.as_of, "2024-03-05");
}

TEST_F(AccountsList, BalanceOfTheDayWhenTheStatementsReachIt) {
    ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    // The operation of 22 March is covered by the statement but falls after the day asked, so the
    // balance stays at 1000.00.
    stated(ledger, "40817810000000000001", "RUB", march(1), march(25), 100000, {{march(22), -10000, "Оплата в АПТЕКА"}});
    const auto rows = list();
    const auto& row = rows.at(0);
    EXPECT_EQ(row.balance, "1000.00");
    EXPECT_EQ(row.as_of, "2024-03-20");
}

TEST_F(AccountsList, WithoutAnyBalanceStillListed) {
    ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    // With no opening, the operation alone can't give a balance. The balance, its rouble value and
    // its date are then missing together, but the account keeps its row.
    stated(ledger, "40817810000000000001", "RUB", march(1), march(5), std::nullopt, {{march(3), -100, "Оплата"}});
    const auto rows = list();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].balance);
    EXPECT_FALSE(rows[0].balance_rub);
    EXPECT_FALSE(rows[0].as_of);
}

TEST_F(AccountsList, ManualBalancesOnlyIsNotListed) {
    ledger.account("sber/vklad", "Вклад", "40817810000000000009");
    // A hand balance without a statement doesn't bring an account into the list, so only the card
    // below is expected.
    ledger.snapshot("sber/vklad", march(1), 500000);
    ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    stated(ledger, "40817810000000000001", "RUB", march(1), march(19), 0);
    // 7.00 entered on 10 March, inside a statement that opens at zero; it still holds on the 20th.
    ledger.snapshot("t-bank/karta", march(10), 700);
    const auto rows = list();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "t-bank/karta");
    EXPECT_TRUE(rows[0].has_snapshot);
    EXPECT_EQ(rows[0].balance, "7.00");  // manual balances decide over the statements
}

TEST_F(AccountsList, ForeignBalanceWithoutRateHasNoRoubleValue) {
    ledger.account("freedom/usd", "Долларовый", "KZ000000000000000001", "USD");
    ledger.account("freedom/eur", "Евро", "KZ000000000000000002", "EUR");
    stated(ledger, "KZ000000000000000001", "USD", march(1), march(19), 10050);
    stated(ledger, "KZ000000000000000002", "EUR", march(1), march(19), 10000);
    // There is no rate for the dollar, so that account keeps its balance of 100.50 without a
    // rouble value. For the euro, 100.00 × 99.1234 is 9912.34 to the kopeck.
    const auto rows = list(march(20), {{"RUB", dec("1")}, {"EUR", dec("99.1234")}});
    EXPECT_EQ(row_of(rows, "freedom/usd").balance, "100.50");
    EXPECT_FALSE(row_of(rows, "freedom/usd").balance_rub);
    EXPECT_EQ(row_of(rows, "freedom/eur").currency, "EUR");
    EXPECT_EQ(row_of(rows, "freedom/eur").balance_rub, "9912.34");
}

TEST_F(AccountsList, OrderedByPositionThenFolderWithTheirFields) {
    ledger.account("t-bank/b", "Б", "40817810000000000001");
    ledger.account("alfa/a", "А", "40817810000000000002");
    ledger.account("sber/c", "В", "40817810000000000003");
    for (const char* contract : {"40817810000000000001", "40817810000000000002", "40817810000000000003"})
        stated(ledger, contract, "RUB", march(1), march(19), 0);
    // Position comes before folder: alfa/a would be first by name, but position 1 puts it last.
    // The other two keep the position they were stored with and fall in folder order, sber before
    // t-bank.
    ledger.sql("UPDATE account SET position = 1 WHERE folder = 'alfa/a';"
               "UPDATE account SET archived = 7 WHERE folder = 'sber/c';");
    const auto rows = list();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "sber/c");
    EXPECT_EQ(rows[1].id, "t-bank/b");
    EXPECT_EQ(rows[2].id, "alfa/a");
    // The stored 7 reads as true, and an archived account stays in the list.
    EXPECT_TRUE(rows[0].archived);
    EXPECT_FALSE(rows[1].archived);
    EXPECT_EQ(rows[0].bank, "sber");
    EXPECT_EQ(rows[0].bank_name, "Сбербанк");
    EXPECT_EQ(rows[1].bank_name, "Т-Банк");
    EXPECT_EQ(rows[0].name, "В");
    EXPECT_EQ(rows[0].data_from, "2024-03-01");
    EXPECT_FALSE(rows[0].has_snapshot);
}

TEST_F(AccountsList, StatementsWithTheirFilesAndBalances) {
    ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    // The later period is stored first, so the order expected below can't come from the order of
    // import.
    const auto later = stated(ledger, "40817810000000000001", "RUB", march(10), march(19), 0);
    const auto earlier = stated(ledger, "40817810000000000001", "RUB", march(1), march(9), std::nullopt);
    // Leaves one statement with a file and a closing of zero but no opening or creation day, and
    // the other with no file, to tell missing values from zeros.
    ledger.sql(::fmt::format("UPDATE statement SET file_path = 'statement\\t-bank\\vypiska_40817810099910004312.pdf', "
                             "opening = NULL, closing = 0, created = NULL WHERE id = {};"
                             "UPDATE statement SET file_path = NULL WHERE id = {};",
                             later, earlier));
    const auto rows = list();
    const auto& statements = rows.at(0).statements;
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].from, "2024-03-01");
    EXPECT_EQ(statements[0].to, "2024-03-09");
    EXPECT_EQ(statements[0].created, "2024-03-10");
    // Without a stored path there is neither a file nor a name to show.
    EXPECT_FALSE(statements[0].file);
    EXPECT_FALSE(statements[0].name);
    EXPECT_FALSE(statements[0].opening);
    EXPECT_FALSE(statements[0].closing);
    EXPECT_EQ(statements[1].from, "2024-03-10");
    EXPECT_FALSE(statements[1].created);
    EXPECT_EQ(statements[1].file, "statement\\t-bank\\vypiska_40817810099910004312.pdf");
    // The name is the last part of the path, split at the backslash, with its long run of digits
    // cut to the last four. The file above keeps the path as stored.
    EXPECT_EQ(statements[1].name, "vypiska_…4312.pdf");
    EXPECT_FALSE(statements[1].opening);
    // A stored zero is shown as an amount, while the missing opening stays empty.
    EXPECT_EQ(statements[1].closing, "0.00");
    EXPECT_FALSE(statements[1].imported.empty());
}

TEST_F(AccountsList, CoveredToThatIsNotADayFailsTheList) {
    ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    stated(ledger, "40817810000000000001", "RUB", march(1), march(19), 0);
    // Month 13 and day 40 don't exist, so the text has the form of a date but can't be read as
    // one.
    ledger.sql("UPDATE statement SET covered_to = '2024-13-40';");
    // Calls the view directly, because the error itself is under test and the fixture's list
    // expects a result. One unreadable day fails the whole list, not just its row.
    auto rows = view::accounts::list(ledger.db(), march(20), {{"RUB", dec("1")}});
    ASSERT_FALSE(rows);
    // Only the beginning is compared; whatever follows the colon is left open.
    EXPECT_EQ(rows.error().substr(0, std::string("не дата 2024-13-40: ").size()), "не дата 2024-13-40: ");
}

// Covers the folder, the balance, its rouble value, its date and the stale flag, but not the names
// or statements. A missing value becomes "-", so it can't pass for an amount.
std::string rows_text(const view::accounts::Listed& listed) {
    std::string out;
    for (const records::AccountRow& row : listed.rows)
        out += ::fmt::format("{} {} {} {} {};", row.id, row.balance.value_or("-"), row.balance_rub.value_or("-"),
                           row.as_of.value_or("-"), row.stale);
    return out;
}

// The balances summed from the book answer what the reads answer: statement accounts,
// hand-entered balances, sweeps, days before, inside and after the statements. A day
// stored in another form makes the book step aside for the reads.
TEST(AccountsListFromTheBook, SameRowsAsTheReads) {
    for (const testing::BookStandsCase& c : testing::kBookStandsCases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        auto db = testing::balances_world(dir.path(), c.edit);
        const ledger::Book book = testing::must(ledger::book::load(db, testing::must(store::registry::load(db))));
        // A null result means the book can't sum these balances and the reads have to answer. Each
        // case says which is expected, so falling back to the reads can't go unnoticed while the
        // rows still agree.
        EXPECT_EQ(ledger::balance::book_sums(book) != nullptr, c.summed);
        const view::overview::DayRates rates{{"RUB", dec("1")}, {"USD", dec("90.5")}, {"CNY", dec("12.25")}};
        int known = 0;
        // Steps of five days give 47 dates, from 2023-12-20 to 2024-08-06.
        for (Day day = day::from_ymd(2023, 12, 20); day <= day::from_ymd(2024, 8, 10); day = day::add_days(day, 5)) {
            const auto read = testing::must(view::accounts::list_with_money(db, day, rates));
            const auto summed = testing::must(view::accounts::list_with_money(db, book, day, rates));
            ASSERT_EQ(rows_text(summed), rows_text(read)) << notation::day_text(day);
            for (const auto& money : read.money) known += money.balance.has_value();
        }
        // Two lists without balances would agree as well, so each case must have met more than a
        // hundred known balances.
        EXPECT_GT(known, 100);
    }
}

TEST(AccountsListFileNames, LongDigitRunsShortened) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // A run of nine or more digits becomes an ellipsis and its last four; eight digits stay whole.
    // Each run is measured by itself: in "12-345678901" the "12" stays and the nine digits after
    // the dash become "…8901".
    for (const Case& c : std::vector<Case>{
             {"vypiska_40817810099910004312.pdf", "vypiska_…4312.pdf"},
             {"выписка 12345678901234567890.pdf", "выписка …7890.pdf"},
             {"выписка 20240301.pdf", "выписка 20240301.pdf"},  // eight digits: a date
             {"счёт 12345678", "счёт 12345678"},
             {"a123456789", "a…6789"},
             {"123456789.pdf", "…6789.pdf"},
             {"12-345678901", "12-…8901"},
             {"", ""},
         }) {
        EXPECT_EQ(view::accounts::shorten_numbers(c.text), c.shown) << c.text;
    }
}

}  // namespace
}  // namespace korvelin
