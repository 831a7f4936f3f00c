/*
 * Tests the daily capital series of a ledger: which days are sampled over a range, what each day
 * is worth in roubles and by currency, and which accounts have no value on it. The ledger tests
 * write accounts, statements, rates or balances, then ask for a series or a single day and compare
 * the results. An account whose balance or rate is unknown on a day is listed as missing and adds
 * nothing to the sums. The sampling test needs no ledger, and the last test pins the JSON form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/day.hpp"
#include "ledger/book.hpp"
#include "records/json.hpp"
#include "store/invest_history.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/stored_rows.hpp"
#include "support/test_ledger.hpp"
#include "view/capital.hpp"

namespace korvelin {
namespace {

using testing::must;
using testing::StoredOp;

using testing::ymd;

// Kept apart from the gtest fixture so that a test can build more ledgers of its own, as the test
// of uncovered disagreements does in its loop.
struct Capital {
    // An account with one statement from 1 January to 31 March opening at `opening`.
    std::int64_t account(const std::string& folder, const std::string& name, const std::string& currency,
                         std::optional<std::int64_t> opening) {
        const std::string contract = "C-" + folder;
        ledger.account(folder, name, contract, currency);
        // Amounts are in hundredths of the currency: an opening of 100000 comes back as 1000.00.
        // With no opening the statement exists but gives the account no value.
        return testing::store_statement(ledger.db(), {folder, contract, ymd(2024, 1, 1), ymd(2024, 3, 31), opening, std::nullopt, currency});
    }
    std::vector<records::CapitalDay> history(Day from, Day to) {
        return must(view::capital::history(ledger.db(), ledger.book(), from, to));
    }
    // A range that starts and ends on the same day is one sample. EXPECT_EQ does not stop the
    // test, so at(0) is what throws if the series is empty.
    records::CapitalDay on(Day day) {
        auto series = history(day, day);
        EXPECT_EQ(series.size(), 1u);
        return series.at(0);
    }
    // Joins each currency into one string, such as USD 10.00 905.00, so that comparing the vector
    // checks the order of the currencies as well as the amounts.
    static std::vector<std::string> currencies(const records::CapitalDay& day) {
        std::vector<std::string> out;
        for (const auto& c : day.by_currency) out.push_back(c.currency + " " + c.amount + " " + c.rub.value_or("null"));
        return out;
    }

    testing::TestLedger ledger;
};

struct CapitalHistoryFixture : ::testing::Test, Capital {};

using CapitalHistory = CapitalHistoryFixture;

// The expected steps equal length / 150 + 1 in whole numbers: 149 gives 1, 150 gives 2, 365 gives
// 3. The last day is added even when the step misses it, so only the final gap may be shorter:
// length 299 makes 0, 2, up to 298, then 299, which is the full 151.
TEST(CapitalHistoryDays, AtMost151DaysWithTheStepOfTheRange) {
    struct Case {
        long long length;
        std::size_t days;
        long long step;
    };
    const Day from = ymd(2024, 1, 1);
    for (const Case& c : {Case{.length = 30, .days = 31, .step = 1},
                          Case{.length = 149, .days = 150, .step = 1},
                          Case{.length = 150, .days = 76, .step = 2},
                          Case{.length = 299, .days = 151, .step = 2},
                          Case{.length = 365, .days = 123, .step = 3},
                          Case{.length = 0, .days = 1, .step = 1},
                          Case{.length = 3000, .days = 144, .step = 21}}) {
        const Day to = day::add_days(from, c.length);
        const auto days = view::capital::sample_days(from, to);
        ASSERT_EQ(days.size(), c.days) << c.length;
        EXPECT_EQ(days.front(), from);
        EXPECT_EQ(days.back(), to);
        // With length 0 both ends are the same day, and days[1] would be out of range.
        if (days.size() < 2) continue;
        EXPECT_EQ(day::days_between(days[0], days[1]), c.step) << c.length;
        EXPECT_LE(day::days_between(days[days.size() - 2], to), c.step);
    }
    EXPECT_TRUE(view::capital::sample_days(ymd(2024, 1, 2), ymd(2024, 1, 1)).empty());
}

TEST_F(CapitalHistory, SeriesOverAYearAndAnEmptyOne) {
    account("t-bank/karta", "Карта", "RUB", 100000);
    // 2024 is a leap year, so these dates are 365 days apart: step 3, 123 samples, the second on 3
    // January.
    const auto year = history(day::from_ymd(2023, 12, 31), day::from_ymd(2024, 12, 30));
    ASSERT_EQ(year.size(), 123u);
    EXPECT_EQ(year.front().day, "2023-12-31");
    EXPECT_EQ(year[1].day, "2024-01-03");
    EXPECT_EQ(year.back().day, "2024-12-30");
    EXPECT_EQ(year.front().rub, "1000.00");  // the day before a statement with an opening
    EXPECT_EQ(year.back().rub, "0.00");      // after it: unknown, so missing
    EXPECT_EQ(year.back().missing, std::vector<std::string>{"Карта"});
    EXPECT_TRUE(history(ymd(2024, 3, 2), ymd(2024, 3, 1)).empty());
    EXPECT_EQ(history(ymd(2024, 1, 1), ymd(2024, 1, 30)).size(), 30u);
}

TEST_F(CapitalHistory, ForeignAccountBeforeItsFirstRateIsMissing) {
    account("b-bank/rub", "Рубли", "RUB", 100000);
    account("c-bank/usd", "Доллары", "USD", 1000);
    // In January the dollar account has a balance but no rate yet, so it is left out of
    // by_currency too. On 15 February the rate of the 1st still holds: 10.00 * 90.5 = 905.00.
    ledger.rate("USD", ymd(2024, 2, 1), "90.5");

    const auto january = on(ymd(2024, 1, 15));
    EXPECT_EQ(january.missing, std::vector<std::string>{"Доллары"});
    EXPECT_EQ(january.rub, "1000.00");
    EXPECT_EQ(currencies(january), std::vector<std::string>{"RUB 1000.00 1000.00"});

    const auto february = on(ymd(2024, 2, 15));
    EXPECT_TRUE(february.missing.empty());
    EXPECT_EQ(february.rub, "1905.00");
    EXPECT_EQ(currencies(february), (std::vector<std::string>{"RUB 1000.00 1000.00", "USD 10.00 905.00"}));
    EXPECT_FALSE(february.unknown);
}

TEST_F(CapitalHistory, RoublesFirstThenCurrenciesInFolderOrder) {
    // The zero balance decides the order: currencies after the rouble follow their first folder,
    // so this account puts EUR ahead of USD, though the only euros with an amount are in
    // d-bank/eur.
    account("a-bank/eur", "Евро", "EUR", 0);
    account("b-bank/rub", "Рубли", "RUB", 100000);
    account("c-bank/usd", "Доллары", "USD", 1000);
    account("d-bank/eur", "Ещё евро", "EUR", 250);
    ledger.rate("EUR", ymd(2024, 1, 1), "100.1234").rate("USD", ymd(2024, 1, 1), "90");
    const auto day = on(ymd(2024, 1, 15));
    // A known 0.00 keeps its currency; rouble sums are rounded only when shown.
    EXPECT_EQ(currencies(day),
              (std::vector<std::string>{"RUB 1000.00 1000.00", "EUR 2.50 250.31", "USD 10.00 900.00"}));
    // 1000 + 2.50 * 100.1234 + 900 = 2150.3085, rounded once at the end.
    EXPECT_EQ(day.rub, "2150.31");
}

TEST_F(CapitalHistory, AccountsWithoutAValueAndAccountsWithoutStatements) {
    account("b-bank/rub", "Рубли", "RUB", 100000);
    account("e-bank/none", "Без остатка", "RUB", std::nullopt);
    // Hand-entered balances alone: not part of the capital at all.
    ledger.account("f-bank/cash", "Наличные", "CASH-1").snapshot("f-bank/cash", ymd(2024, 1, 1), 500000);
    // A statement of an account the account table does not know: shown by its folder.
    ledger.sql("PRAGMA foreign_keys = OFF");
    testing::store_statement(ledger.db(), {"g-bank/ghost", "GHOST-1", ymd(2024, 1, 1), ymd(2024, 3, 31)});

    const auto day = on(ymd(2024, 1, 15));
    EXPECT_EQ(day.missing, (std::vector<std::string>{"Без остатка", "g-bank/ghost"}));
    EXPECT_EQ(day.rub, "1000.00");
    EXPECT_EQ(currencies(day), std::vector<std::string>{"RUB 1000.00 1000.00"});
}

TEST_F(CapitalHistory, DaysInsideAnUncoveredDisagreementAreUnknown) {
    for (const bool covered : {false, true}) {
        // The fixture's own ledger would carry the rows of the first pass into the second.
        Capital f;
        f.ledger.account("t-bank/karta", "Карта", "K-1");
        testing::store_statement(f.ledger.db(), {"t-bank/karta", "K-1", ymd(2024, 1, 1), covered ? ymd(2024, 3, 31) : ymd(2024, 1, 31), 0});
        // The balance drops from 1000.00 to 900.00 with no operation to explain it. The two
        // balance days are known by themselves, so only 2 to 9 March are unknown. A statement that
        // runs to 31 March leaves no day unknown.
        f.ledger.snapshot("t-bank/karta", ymd(2024, 3, 1), 100000).snapshot("t-bank/karta", ymd(2024, 3, 10), 90000);
        std::vector<bool> unknown;
        for (const auto& day : f.history(ymd(2024, 3, 1), ymd(2024, 3, 10))) unknown.push_back(day.unknown);
        const std::vector<bool> inside{false, true, true, true, true, true, true, true, true, false};
        EXPECT_EQ(unknown, covered ? std::vector<bool>(10, false) : inside);
    }
}

TEST_F(CapitalHistory, LinkedSecuritiesAreAddedBeforeConversion) {
    account("c-bank/usd", "Доллары", "USD", 1000);
    ledger.rate("USD", ymd(2024, 2, 1), "90.5");
    // For each linked account the latest row up to the day counts. The last B1 row is not a
    // number: from 20 February B1 adds nothing and does not fall back to its earlier 5.50.
    ledger.sql(
        "INSERT INTO invest_account(id, name, kind, folder) VALUES ('B1', 'Брокерский', 'broker', 'c-bank/usd');"
        "INSERT INTO invest_account(id, name, kind, folder) VALUES ('B2', 'ИИС', 'iis', 'c-bank/usd');"
        "INSERT INTO invest_history(account, day, cash, securities) VALUES "
        "('B1', '2024-01-10', '0', '1.25'), ('B1', '2024-02-01', '0', '5.50'), ('B1', '2024-02-20', '0', 'нет'),"
        "('B2', '2024-02-10', '0', '0.25');");

    EXPECT_EQ(on(ymd(2024, 1, 15)).missing, std::vector<std::string>{"Доллары"});
    EXPECT_EQ(currencies(on(ymd(2024, 2, 5))), std::vector<std::string>{"USD 15.50 1402.75"});
    // 10.00 + 5.50 + 0.25 = 15.75, times 90.5 = 1425.375. This and the 927.625 of the next check
    // fall on half a kopeck and go to the even digit, giving .38 and .62.
    EXPECT_EQ(currencies(on(ymd(2024, 2, 15))), std::vector<std::string>{"USD 15.75 1425.38"});
    EXPECT_EQ(currencies(on(ymd(2024, 2, 25))), std::vector<std::string>{"USD 10.25 927.62"});

    // The history read once answers what the per-day lookup answers.
    const auto holdings = must(store::invest_history::load_holdings(ledger.db(), "c-bank/usd"));
    for (Day day = ymd(2024, 1, 1); day <= ymd(2024, 3, 1); day = day::add_days(day, 1)) {
        const auto once = must(store::invest_history::value_on(holdings, day));
        const auto each = must(store::invest_history::securities_value(ledger.db(), "c-bank/usd", day));
        ASSERT_EQ(once.has_value(), each.has_value());
        EXPECT_EQ(*once, *each) << notation::day_text(day);
    }
    // No broker account is linked to this folder, which gives an empty value and not zero.
    EXPECT_FALSE(must(store::invest_history::securities_value(ledger.db(), "b-bank/rub", ymd(2024, 2, 1))));
}

TEST_F(CapitalHistory, WrittenAsTheInterfaceReadsIt) {
    account("b-bank/rub", "Рубли", "RUB", 100000);
    account("c-bank/usd", "Доллары", "USD", 1000);
    EXPECT_EQ(records::to_json(history(ymd(2024, 1, 15), ymd(2024, 1, 15))),
              R"([{"day":"2024-01-15","rub":"1000.00","missing":["Доллары"],"unknown":false,)"
              R"("by_currency":[{"currency":"RUB","amount":"1000.00","rub":"1000.00"}]}])");
}

}  // namespace
}  // namespace korvelin
