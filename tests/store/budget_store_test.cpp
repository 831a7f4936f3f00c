// The budget settings: amounts and schedules as the user types them, rows read back as
// planted, refused stored texts named, and the removal row of an item.
#include "store/budget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement/kopecks.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using store::budget::BudgetMode;
using store::budget::BudgetRole;
using store::budget::PayoutSchedule;
using testing::exec_sql;
using testing::must;
using testing::query_int;
using testing::query_text;

// Ordinary, no-break and narrow no-break spaces are dropped, a comma counts as the decimal point,
// and the typographic minus U+2212 works like a hyphen. Text copied from a formatted page
// therefore reads the same as typed text.
TEST(BudgetAmountText, ReadsAmountsAsTyped) {
    struct Case {
        std::string text;
        std::string value;  // plain form, scale kept
    };
    const std::vector<Case> cases = {
        {"20 000", "20000"},
        {"20\u00a0000", "20000"},
        {"20\u202f000", "20000"},
        {" 20000 ", "20000"},
        {"1,5", "1.5"},
        {"\u22125", "-5"},
        {"1.500", "1.500"},  // trailing zeros kept
        {"1\u00a0500,50", "1500.50"},
        {"-0,10", "-0.10"},
        {"+7", "7"},
    };
    for (const Case& c : cases) {
        auto amount = store::budget::parse_amount(c.text);
        ASSERT_TRUE(amount) << c.text << ": " << amount.error();
        EXPECT_EQ(amount->to_string(), c.value) << c.text;
    }
    // Places are judged by value: the third digit of 1.500 is zero, so it converts exactly to 150
    // kopecks, while 1.505 is refused in the next test.
    EXPECT_EQ(must(statement::to_kopecks(must(store::budget::parse_amount("1.500")))), 150);
}

TEST(BudgetAmountText, RefusesWhatIsNoTwoPlaceNumber) {
    struct Case {
        std::string text;
        std::string refusal;
    };
    // Three refusals are told apart: too many places, not a number, and too large. The second
    // quotes the input unchanged, so the message shows what was typed.
    const std::vector<Case> cases = {
        {"1.505", "больше двух знаков после запятой"},
        {"0,001", "больше двух знаков после запятой"},
        {"0.00000000000000000000000000000001", "больше двух знаков после запятой"},  // past the reader's places
        {"1,000.50", "не сумма: 1,000.50"},  // the comma makes a second point
        {"", "не сумма: "},
        {" ", "не сумма:  "},  // the text as given
        {"1e2", "не сумма: 1e2"},  // no scientific form here
        {"abc", "не сумма: abc"},
        {"5 ₽", "не сумма: 5 ₽"},
        {"1.2.3", "не сумма: 1.2.3"},
        // Past what the decimal holds: its kopecks could not be stored either.
        {"1 000000000000000000000000000000", "сумма слишком большая"},
        {"-1000000000000000000000000000000.5", "сумма слишком большая"},
    };
    for (const Case& c : cases) {
        auto amount = store::budget::parse_amount(c.text);
        ASSERT_FALSE(amount) << c.text << " read as " << amount->to_string();
        EXPECT_EQ(amount.error(), c.refusal) << c.text;
    }
}

TEST(BudgetAmountText, ReadsSchedulesWrittenExactly) {
    // A day may have one plus sign and any number of leading zeros: 0000000031 is day 31, so the
    // length of the text alone is no reason to refuse.
    const std::vector<std::pair<std::string, PayoutSchedule>> accepted = {
        {"all", PayoutSchedule::all()},   {"05", PayoutSchedule::by_day(5)}, {"+5", PayoutSchedule::by_day(5)},
        {"1", PayoutSchedule::by_day(1)}, {"31", PayoutSchedule::by_day(31)},
        {"0000000031", PayoutSchedule::by_day(31)},
    };
    for (const auto& [text, schedule] : accepted) {
        auto read = store::budget::parse_schedule(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(*read, schedule) << text;
    }
    // The word all must be lower case and days run from 1 to 31. Spaces are not trimmed here,
    // unlike in amounts, and the last digit in the row is an Arabic five, which is not accepted as
    // ASCII 5.
    const std::vector<std::string> refused = {
        "ALL", "All", "0", "32", " 5", "5 ", "", "+", "++5", "-5", "5.0", "٥",
        "4294967301",  // 5 past the 32-bit range
    };
    for (const std::string& text : refused) EXPECT_FALSE(store::budget::parse_schedule(text)) << text;
}

// Stored spellings are matched whole, with no trimming or change of case; on_demand needs its
// underscore.
TEST(BudgetAmountText, ReadsModesWrittenExactly) {
    EXPECT_EQ(store::budget::parse_mode("limit"), BudgetMode::limit);
    EXPECT_EQ(store::budget::parse_mode("fixed"), BudgetMode::fixed);
    EXPECT_EQ(store::budget::parse_mode("on_demand"), BudgetMode::on_demand);
    for (const char* text : {"Limit", "on-demand", " fixed", ""}) EXPECT_FALSE(store::budget::parse_mode(text)) << text;
}

// A current database with two accounts.
struct BudgetDb {
    // Must stay above `db`: the initialiser of `db` calls `open()`, which needs the folder, and
    // members are destroyed in reverse, so the connection closes before the folder goes.
    testing::TempDir dir;
    store::Connection db = open();

    store::Connection open() {
        store::Connection opened =
            must(store::schema::open_rw(dir / "korvelin.db", files::real_writer(), testing::write_key()));
        // The budget rows planted below refer to these accounts by their folder text.
        exec_sql(opened,
                 "INSERT INTO account(folder, bank, name, kind) VALUES "
                 "('tbank/card', 'tbank', 'Карта', 'счёт физлица'), ('alfa/save', 'alfa', 'Копилка', 'счёт физлица')");
        return opened;
    }
};

TEST(BudgetStoreLoad, ReadsEveryRowBySince) {
    BudgetDb b;
    // Planted with plain SQL to get past the checks of `edit`. Amounts are stored in kopecks, and
    // the rows are inserted out of date order so that the sorting shows.
    exec_sql(b.db,
             "INSERT INTO budget_account(account, since, role, mode, amount, payouts) VALUES "
             "('tbank/card', '2025-03-01', 'expense', 'limit', 1500050, '05'),"
             "('tbank/card', '2025-01-01', 'income', NULL, 2000000, 'all'),"
             "('alfa/save', '2025-02-01', 'expense', NULL, -100, '+20');"  // what an edit would refuse loads
             "INSERT INTO budget_item(name, since, amount, payout, account) VALUES "
             "('Ипотека', '2025-02-10', 4500000, '10', 'alfa/save'),"
             "('Валюта', '2025-01-05', 0, 'all', NULL)");
    store::budget::Budget budget = must(store::budget::load(b.db));

    // The account rows went in as March, January, February and must come back as January,
    // February, March.
    ASSERT_EQ(budget.accounts.size(), 3u);
    const auto& income = budget.accounts[0];
    EXPECT_EQ(income.account, "tbank/card");
    EXPECT_EQ(income.since, day::from_ymd(2025, 1, 1));
    EXPECT_EQ(income.role, BudgetRole::income);
    // A NULL mode loads as absent and is not an unknown mode.
    EXPECT_FALSE(income.mode);
    EXPECT_EQ(income.amount->to_string(), "20000.00");
    EXPECT_EQ(income.payouts, PayoutSchedule::all());
    const auto& odd = budget.accounts[1];
    EXPECT_EQ(odd.account, "alfa/save");
    EXPECT_EQ(odd.role, BudgetRole::expense);
    EXPECT_FALSE(odd.mode);
    // Stored -100 kopecks become -1.00: loading scales the number but does not judge its sign.
    EXPECT_EQ(odd.amount->to_string(), "-1.00");
    EXPECT_EQ(odd.payouts, PayoutSchedule::by_day(20));
    const auto& limit = budget.accounts[2];
    EXPECT_EQ(limit.mode, BudgetMode::limit);
    EXPECT_EQ(limit.amount->to_string(), "15000.50");
    // Stored schedules follow the same reading as typed ones, so '05' is day 5.
    EXPECT_EQ(limit.payouts, PayoutSchedule::by_day(5));

    ASSERT_EQ(budget.items.size(), 2u);
    EXPECT_EQ(budget.items[0].name, "Валюта");
    // Zero keeps its two places, and an item with amount zero is still loaded.
    EXPECT_EQ(budget.items[0].amount.to_string(), "0.00");
    EXPECT_FALSE(budget.items[0].account);
    EXPECT_EQ(budget.items[1].name, "Ипотека");
    EXPECT_EQ(budget.items[1].since, day::from_ymd(2025, 2, 10));
    EXPECT_EQ(budget.items[1].amount.to_string(), "45000.00");
    EXPECT_EQ(budget.items[1].payout, PayoutSchedule::by_day(10));
    EXPECT_EQ(budget.items[1].account, "alfa/save");
}

TEST(BudgetStoreLoad, NamesTheFirstStoredTextItDoesNotKnow) {
    struct Case {
        std::string rows;
        std::string refusal;
    };
    const std::string account = "INSERT INTO budget_account(account, since, role, mode, amount, payouts) VALUES ";
    const std::string item = "INSERT INTO budget_item(name, since, amount, payout, account) VALUES ";
    const std::vector<Case> cases = {
        {account + "('tbank/card', '2025-01-01', 'Income', NULL, 0, 'all')", R"(параметры бюджета: роль "Income")"},
        {account + "('tbank/card', '2025-01-01', 'expense', 'a\"b', 0, 'all')", R"(параметры бюджета: режим "a\"b")"},
        {account + "('tbank/card', '2025-01-01', 'none', 'x\\y', NULL, 'all')", R"(параметры бюджета: режим "x\\y")"},
        {account + "('tbank/card', '2025-01-01', 'none', 'a' || char(10), NULL, 'all')",
         R"(параметры бюджета: режим "a\n")"},
        {account + "('tbank/card', '2025-01-01', 'savings', NULL, NULL, 'ALL')", R"(параметры бюджета: график "ALL")"},
        {item + "('Ипотека', '2025-01-01', 100, '0', NULL)", R"(параметры бюджета: график "0")"},
        // The role is checked before the mode, the mode before the schedule.
        {account + "('tbank/card', '2025-01-01', 'x', 'y', NULL, 'z')", R"(параметры бюджета: роль "x")"},
        {account + "('tbank/card', '2025-01-01', 'none', 'y', NULL, 'z')", R"(параметры бюджета: режим "y")"},
        // A bad day comes first of all.
        {account + "('tbank/card', '2025-13-01', 'Income', NULL, NULL, 'all')", "не дата 2025-13-01: "},
        {item + "('Ипотека', '01.02.2025', 100, 'all', NULL)", "не дата 01.02.2025: "},
    };
    for (const Case& c : cases) {
        // A fresh database for each case: loading stops at the first refusal, so a bad row left
        // from an earlier case could hide the one under test.
        BudgetDb b;
        exec_sql(b.db, c.rows);
        auto loaded = store::budget::load(b.db);
        ASSERT_FALSE(loaded) << c.rows;
        // Only the start is compared, because a date refusal goes on with the date reader's own
        // words.
        EXPECT_TRUE(loaded.error().starts_with(c.refusal)) << loaded.error();
        // An expected text ending in a colon and space marks those date cases; the length check
        // makes sure that a reason really follows.
        if (c.refusal.ends_with(": ")) {
            EXPECT_GT(loaded.error().size(), c.refusal.size()) << "the reader's reason";
        }
    }
}

TEST(BudgetStoreLoad, RemovingAnItemWritesAZeroRowWithItsNewestPayout) {
    BudgetDb b;
    exec_sql(b.db,
             "INSERT INTO budget_item(name, since, amount, payout, account) VALUES "
             "('Ипотека', '2025-01-01', 4500000, 'all', 'alfa/save'),"
             "('Ипотека', '2025-03-01', 4600000, '5', 'alfa/save'),"
             "('Валюта', '2025-04-01', 100000, '20', NULL)");
    // A removal names just the item; the day it takes effect is passed to `edit` separately.
    const records::BudgetEdit removal{records::budget_edit::RemoveItem{"Ипотека"}};
    must(store::budget::edit(b.db, removal, day::from_ymd(2025, 5, 1)));

    // Two planted rows plus the new one: removal adds to the history and deletes nothing.
    EXPECT_EQ(query_int(b.db, "SELECT COUNT(*) FROM budget_item WHERE name = 'Ипотека'"), 3);
    const std::string row = " FROM budget_item WHERE name = 'Ипотека' AND since = '2025-05-01'";
    EXPECT_EQ(query_int(b.db, "SELECT amount" + row), 0);
    // The payout comes from the row of 1 March, the item's latest, and not from January's 'all' or
    // the other item's later '20'.
    EXPECT_EQ(query_text(b.db, "SELECT payout" + row), "5");
    // The account is not carried over, although both earlier rows had one.
    EXPECT_EQ(query_int(b.db, "SELECT account IS NULL" + row), 1);

    // Removed again, later: the newest row is the zero row, whose payout is carried on.
    must(store::budget::edit(b.db, removal, day::from_ymd(2025, 6, 1)));
    EXPECT_EQ(query_text(b.db, "SELECT payout FROM budget_item WHERE name = 'Ипотека' AND since = '2025-06-01'"), "5");
    // The load sees the whole history.
    store::budget::Budget budget = must(store::budget::load(b.db));
    // Three planted rows and two zero rows: loading does not filter out removed items, so a caller
    // has to treat a zero amount accordingly.
    EXPECT_EQ(budget.items.size(), 5u);
}

}  // namespace
}  // namespace korvelin
