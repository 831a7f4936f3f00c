// The budget commands through the router: budget_edit checks in its order and writes
// one row dated today or nothing, emptying the cached book only after a write;
// pay_periods cuts the book's salary into periods.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "budget/periods.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "ledger/book.hpp"
#include "state/app_state.hpp"
#include "store/registry.hpp"
#include "state/own_write.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::exec_sql;
using testing::query_int;
using testing::query_text;
using testing::must;

// Runs budget_edit through the router against a real database in a temporary folder, with today
// fixed at 2025-09-25. SetUp stores two accounts and one budget item; a test then sends a change,
// reads the stored rows back over a connection of its own, and asks state_ whether the cached book
// is still there. Refusals must leave both the rows and the cache as they were, while an accepted
// edit changes the rows and empties the cache.
class BudgetEditCommand : public ::testing::Test {
protected:
    void SetUp() override {
        store::Connection db =
            testing::must(store::schema::open_rw(context_.data.database, files::real_writer(), testing::write_key()));
        // The item is dated well before the fixed today, so an edit of «Ипотека» adds a second row
        // beside this one instead of replacing it. Amounts are in hundredths: 4500000 is 45
        // 000,00.
        exec_sql(db,
                 "INSERT INTO account(folder, bank, name, kind) VALUES "
                 "('tbank/card', 'tbank', 'Карта', 'счёт физлица'), ('alfa/save', 'alfa', 'Копилка', 'счёт физлица');"
                 "INSERT INTO budget_item(name, since, amount, payout, account) VALUES "
                 "('Ипотека', '2025-01-01', 4500000, '5', 'alfa/save')");
    }

    // Wraps the change in the argument object the command expects. Tests of the argument's own
    // shape use call() instead, which passes the text untouched.
    Result<std::string> edit(const json& change) {
        return testing::call_command(app_, "budget_edit", json{{"edit", change}}.dump());
    }
    Result<std::string> call(const std::string& args) { return testing::call_command(app_, "budget_edit", args); }

    // Every stored budget row, one text a row, for checks that nothing changed.
    std::string tables() {
        // Joining NULL with || gives NULL and group_concat skips NULLs, so without the inner
        // COALESCE a row with an empty column would vanish from the snapshot. The outer ones cover
        // a table with no rows. Right after SetUp the text is
        // "/Ипотека2025-01-0145000005alfa/save".
        store::Connection db = testing::open_plain(context_.data.database);
        return query_text(db,
                          "SELECT COALESCE((SELECT group_concat(account || since || role || COALESCE(mode, '-') || "
                          "COALESCE(amount, '-') || payouts, '|') FROM budget_account), '') || '/' || "
                          "COALESCE((SELECT group_concat(name || since || amount || payout || COALESCE(account, '-'), "
                          "'|') FROM budget_item), '')");
    }

    // (mode, amount, payouts) of the account's row of today, "-" for NULL.
    std::string account_row(const std::string& account) {
        // The date in the query is the fixed day of context_; the two must change together, or no
        // row is found.
        store::Connection db = testing::open_plain(context_.data.database);
        return query_text(db, "SELECT COALESCE(mode, '-') || ' ' || COALESCE(amount, '-') || ' ' || payouts || ' ' || "
                              "role FROM budget_account WHERE since = '2025-09-25' AND account = '" + account + "'");
    }

    void fill_cache() {
        // The callback does nothing, since asking for the book is enough to have it cached. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(state_.with_book([](store::Connection&, const ledger::Book&) -> Result<int> { return 0; }));
        ASSERT_TRUE(state_.cached());
    }

    // The order of these members matters: each is built from the ones above it, and they are
    // destroyed in reverse, so the folder goes last.
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path(), day::from_ymd(2025, 9, 25));
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

// Builds an account change. A mode or amount that is not given is left out of the object
// altogether, which lets a case tell a missing value from a wrong one.
json account(std::string role, std::string payouts, std::optional<std::string> mode = std::nullopt,
             std::optional<std::string> amount = std::nullopt, std::string folder = "tbank/card") {
    json out = {{"kind", "account"}, {"account", folder}, {"role", role}, {"payouts", payouts}};
    if (mode) out["mode"] = *mode;
    if (amount) out["amount"] = *amount;
    return out;
}

json item(std::string name, std::string amount, std::string payout = "all",
          std::optional<std::string> folder = std::nullopt) {
    json out = {{"kind", "item"}, {"name", name}, {"amount", amount}, {"payout", payout}};
    // The account key is sent even without a folder, as null. Both arms are made json because the
    // conditional needs one type for the text and the null.
    out["account"] = folder ? json(*folder) : json(nullptr);
    return out;
}

// Many cases carry two faults, and the wanted text shows which check comes first. For an account
// the role is checked before the schedule and the schedule before the mode: "expense" with "ALL"
// and "Limit" is refused for its schedule. For an item the amount is parsed before the name is
// looked at.
TEST_F(BudgetEditCommand, RefusesInTheOrderOfItsChecksAndWritesNothing) {
    struct Case {
        json change;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {account("Income", "all", std::nullopt, "5"), "неизвестная роль"},
        {account("Income", "0"), "неизвестная роль"},  // the role before the schedule
        {account("savings", "0"), "график: «all» или число месяца 1–31"},
        {account("none", " 5"), "график: «all» или число месяца 1–31"},
        {account("expense", "ALL", "Limit"), "график: «all» или число месяца 1–31"},
        {account("expense", "all", "Limit", "5"), "у расходного счёта нужен режим"},
        {account("expense", "all", std::nullopt, "5"), "у расходного счёта нужен режим"},
        {account("expense", "all", "limit"), "не сумма: "},
        {account("income", "all"), "не сумма: "},
        {account("income", "all", std::nullopt, "-5"), "сумма не может быть отрицательной"},
        {account("income", "all", std::nullopt, "\u22121"), "сумма не может быть отрицательной"},
        {account("expense", "5", "fixed", "1.505"), "больше двух знаков после запятой"},
        {account("income", "all", std::nullopt, "99999999999999999999"), "сумма слишком большая"},
        {account("income", "all", std::nullopt, "5", "tbank/none"), "нет такого счёта: tbank/none"},
        {item("  ", "100"), "у статьи нужны название и сумма больше нуля"},
        {item("Валюта", "0"), "у статьи нужны название и сумма больше нуля"},
        {item("Валюта", "-1"), "у статьи нужны название и сумма больше нуля"},
        {item("", "abc"), "не сумма: abc"},  // the amount before the name
        {item("Валюта", "100", "32"), "график: «all» или число месяца 1–31"},
        {item("Валюта", "99999999999999999999"), "сумма слишком большая"},
        {item("Валюта", "1000000000000000000000000000000"), "сумма слишком большая"},
        {item("Валюта", "100", "all", "tbank/none"), "нет такого счёта: tbank/none"},
        {{{"kind", "remove_item"}, {"name", " Ипотека "}}, "статья бюджета не найдена:  Ипотека "},  // matched as sent
        {{{"kind", "remove_item"}, {"name", "Валюта"}}, "статья бюджета не найдена: Валюта"},
        // A long name is repeated cut, as the page shows it.
        {{{"kind", "remove_item"}, {"name", std::string(60, 'x') + "ЯЯЯ"}},
         "статья бюджета не найдена: " + std::string(60, 'x') + "…"},
        {{{"kind", "remove_item"}, {"name", "Ю" + std::string(59, 'x')}},
         "статья бюджета не найдена: Ю" + std::string(59, 'x')},
    };
    // One snapshot and one filled cache serve all the cases, so a single stray write or a dropped
    // book fails its own case and those after it.
    const std::string before = tables();
    fill_cache();
    for (const Case& c : cases) {
        Result<std::string> answer = edit(c.change);
        // The answer is streamed only when the assertion fails, which is exactly when there is an
        // answer to read.
        ASSERT_FALSE(answer) << c.change.dump() << " answered " << *answer;
        EXPECT_EQ(answer.error(), c.refusal) << c.change.dump();
        EXPECT_EQ(tables(), before) << c.change.dump();
        EXPECT_TRUE(state_.cached()) << c.change.dump();
    }
}

// Checks what each role keeps of the values sent. Savings and none store neither mode nor amount,
// income stores the amount without the mode, and an expense stores the mode, with no amount when
// it is on_demand.
TEST_F(BudgetEditCommand, WritesOneRowOfTodayAndDropsTheBook) {
    struct Case {
        json change;
        std::string folder;
        std::string row;  // mode amount payouts role
    };
    const std::vector<Case> cases = {
        {account("expense", "all", "on_demand", "x"), "tbank/card", "on_demand - all expense"},  // amount not read
        {account("savings", "05", "limit", "5"), "tbank/card", "- - 05 savings"},                // stored as typed
        {account("income", "+5", "fixed", "20\u00a0000"), "tbank/card", "- 2000000 +5 income"},
        {account("expense", "31", "limit", "0", "alfa/save"), "alfa/save", "limit 0 31 expense"},            // zero is allowed
        {account("none", "all", "bad", "bad", "alfa/save"), "alfa/save", "- - all none"},
    };
    for (const Case& c : cases) {
        // The edit before this one emptied the cache, so it is filled again for each case;
        // otherwise the check below that it is gone would pass without proving anything.
        fill_cache();
        Result<std::string> answer = edit(c.change);
        ASSERT_TRUE(answer) << c.change.dump() << ": " << answer.error();
        EXPECT_EQ(*answer, "null");
        EXPECT_FALSE(state_.cached()) << c.change.dump();
        EXPECT_EQ(account_row(c.folder), c.row) << c.change.dump();
    }
    // Two edits of one account on one day leave one row, the second's.
    store::Connection db = testing::open_plain(context_.data.database);
    // Three of the cases edited this account and two the other. The count is needed because
    // account_row cannot show that older rows of the day are gone.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM budget_account WHERE account = 'tbank/card'"), 1);
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM budget_account WHERE account = 'alfa/save'"), 1);
}

TEST_F(BudgetEditCommand, ItemsAreStoredTrimmedAndRemovedWithTheirPayout) {
    // The name loses its plain space and its no-break space. In "1 000,5" the space groups digits
    // and the comma starts the fraction, whose single digit means tenths: 1000,50 becomes 100050.
    ASSERT_TRUE(edit(item(" Валюта\u00a0", "1 000,5", "+5", "alfa/save")));
    ASSERT_TRUE(edit(item("Ипотека", "46000", "10")));
    // Removing an item does not delete it: the row of today gets amount 0 and the earlier history
    // stays.
    ASSERT_TRUE(edit({{"kind", "remove_item"}, {"name", "Ипотека"}}));  // replaces the day's row
    store::Connection db = testing::open_plain(context_.data.database);
    EXPECT_EQ(query_text(db, "SELECT name || ' ' || amount || ' ' || payout || ' ' || COALESCE(account, '-') "
                             "FROM budget_item WHERE since = '2025-09-25' AND name = 'Валюта'"),
              "Валюта 100050 +5 alfa/save");
    // The payout 10 and the empty account come from the row written today, not from the seeded
    // one, which has 5 and alfa/save.
    EXPECT_EQ(query_text(db, "SELECT amount || ' ' || payout || ' ' || COALESCE(account, '-') "
                             "FROM budget_item WHERE since = '2025-09-25' AND name = 'Ипотека'"),
              "0 10 -");
    // The seeded row and the one of today; the removal added no third.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM budget_item WHERE name = 'Ипотека'"), 2);
}

// Names are counted in characters once trimmed; a refused one writes nothing.
TEST_F(BudgetEditCommand, ItemNamesAreAtMostTwoHundredCharacters) {
    // The string constructor can repeat only a single byte, while "я" takes two and "€" three.
    auto repeat = [](std::string_view piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case {
        std::string name;
        bool stored;
    };
    // The cases separate characters from other units. 200 "я" are 400 bytes and pass, so bytes are
    // not counted; 199 "€" and one emoji are 201 UTF-16 units and pass as well, so code points
    // are. The name with spaces around it is 203 characters as sent and 200 once trimmed.
    const std::vector<Case> cases = {
        {repeat("я", 200), true},
        {repeat(" ", 1).append(200, 'a').append("\u00a0 "), true},
        {repeat("€", 199) + "😀", true},
        {repeat("я", 201), false},
        {repeat("a", 201), false},
        {repeat("x", 10'000'000), false},
    };
    for (const Case& c : cases) {
        // Only the head of the name goes into the trace, as one of them is ten million bytes long.
        // Twelve bytes hold six whole "я" or four whole "€", so no character is split.
        SCOPED_TRACE(c.name.substr(0, 12) + " of " + std::to_string(c.name.size()) + " bytes");
        // Taken anew for each case, because the accepted names before it have changed the table.
        const std::string before = tables();
        Result<std::string> answer = edit(item(c.name, "100"));
        if (c.stored) {
            EXPECT_TRUE(answer) << answer.error();
        } else {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), "название длиннее 200 знаков");
            EXPECT_EQ(tables(), before);
        }
    }
    store::Connection db = testing::open_plain(context_.data.database);
    // The three accepted names and nothing from the refused ones.
    EXPECT_EQ(query_int(db, "SELECT COUNT(*) FROM budget_item WHERE name <> 'Ипотека'"), 3);
    // length() counts the characters of a text, so 200 also shows that the padded name was stored
    // without its spaces.
    EXPECT_EQ(query_int(db, "SELECT MAX(length(name)) FROM budget_item"), 200);
}

// Covers the decoding of the argument, which comes before the checks on its values. The texts are
// written out by hand and sent with call(), so that their exact form is under test.
TEST_F(BudgetEditCommand, DecodesOnlyTheJsonForm) {
    struct Case {
        std::string args;
        std::string refusal;
    };
    // Begins the refusals about the contents of edit. The last case, where edit itself is absent,
    // has a wording of its own.
    const std::string frame = "команда budget_edit: аргумент edit — ";
    // In the array form the kind comes first and is not counted: ["item","a","1"] has 2 elements
    // where an item needs 4. Numbers are not turned into text, so an amount of 5 is refused, and
    // the kind is compared with its case.
    const std::vector<Case> cases = {
        {R"({"edit":{"kind":"account","account":"tbank/card","role":"income","payouts":"all","amount":5}})",
         frame + "ожидался текст"},
        {R"({"edit":{"kind":"Account","account":"tbank/card"}})",
         frame + "поле kind: неизвестное значение «Account», ожидалось одно из: account, item, remove_item"},
        {R"({"edit":["item","a","1"]})", frame + "элементов в списке: 2, ожидалось 4"},
        {R"({"edit":["remove_item","a","b"]})", frame + "элементов в списке: 2, ожидалось 1"},
        {R"({"edit":{"name":"a"}})", frame + "нет поля kind"},
        {R"({"edit":{"kind":"item","name":"a","amount":"1"}})", frame + "нет поля payout"},
        {R"({"edit":{"kind":5}})", frame + "поле kind: ожидался текст"},
        {R"({"edit":"account"})", frame + "ожидался объект"},
        {R"({"edit":null})", frame + "ожидался объект"},
        {R"({})", "команда budget_edit: нет аргумента edit"},
    };
    const std::string before = tables();
    for (const Case& c : cases) {
        Result<std::string> answer = call(c.args);
        ASSERT_FALSE(answer) << c.args;
        EXPECT_EQ(answer.error(), c.refusal) << c.args;
    }
    EXPECT_EQ(tables(), before);

    // The array form, null for an absent value, and extra keys ignored.
    ASSERT_TRUE(call(R"({"edit":["account","tbank/card","savings",null,null,"all"]})"));
    // The elements after the kind are read in the order account, role, mode, amount, payouts.
    EXPECT_EQ(account_row("tbank/card"), "- - all savings");
    ASSERT_TRUE(call(R"({"edit":{"kind":"account","account":"tbank/card","role":"expense","mode":"fixed",)"
                     R"("amount":"7","payouts":"all","since":"2020-01-01","id":3}})"));
    // The row is found under the fixed today, which shows that the since sent with it was ignored.
    // It replaces the savings row written just above.
    EXPECT_EQ(account_row("tbank/card"), "fixed 700 all expense");
}

// A ledger with salary of «ООО Ромашка», a refund-like income of another party and
// spending, in a data folder of its own.
class PayPeriodsCommand : public ::testing::Test {
protected:
    static constexpr const char* kCard = "40817810000000012345";

    // The income from the tenant falls on 12 September, between the salary days used below, so it
    // would cut a period in two if any income counted as a payout.
    PayPeriodsCommand() {
        ledger_.account("tbank/card", "Карта", kCard);
        ledger_.party("ООО Ромашка", {.category = "Зарплата"}).alias("ООО Ромашка", "ЗАРПЛАТА РОМАШКА");
        ledger_.party("Арендатор").alias("Арендатор", "ОТ АРЕНДАТОРА");
        ledger_.op(kCard, day::from_ymd(2025, 8, 30), -150000, "ПРОДУКТЫ");
        ledger_.op(kCard, day::from_ymd(2025, 9, 12), 3000000, "ОТ АРЕНДАТОРА");
    }

    // Adds a salary of 100 000,00. The day ends the operation's text, so the texts of different
    // payouts differ.
    void salary(Day day) { ledger_.op(kCard, day, 10000000, "ЗАРПЛАТА РОМАШКА " + day::iso(day)); }
    // Makes the salary's party the distributed source, with its pay days as a comma-separated list
    // of days of the month.
    void source(const std::string& pay_days) {
        ledger_.sql("UPDATE party SET distribute = 1, pay_days = '" + pay_days + "' WHERE label = 'ООО Ромашка'");
    }
    // Flushes the ledger before asking, so a test may add operations up to this point. It does not
    // drop a book already cached: after a first answer the test must also report the change
    // through OwnWriteGuard.
    Result<std::string> periods() {
        ledger_.flush();
        return testing::call_command(app_, "pay_periods", "{}");
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path(), day::from_ymd(2025, 9, 25));
    testing::TestLedger ledger_{data_.path()};
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

// The payout of the 19th stands for the nominal 20th, a Saturday, and the period before it ends
// the day before, on the 18th. The last period ends on 2 October because the next pay day, the
// 5th, is a Sunday, and the payout is expected on Friday the 3rd.
TEST_F(PayPeriodsCommand, CutsTimeAtEachPayoutOfTheSource) {
    source("5,20");
    salary(day::from_ymd(2025, 9, 5));
    salary(day::from_ymd(2025, 9, 19));
    Result<std::string> answer = periods();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer,
              R"([{"start":"2025-09-05","end":"2025-09-18","source":"ООО Ромашка","nominal":"2025-09-05"},)"
              R"({"start":"2025-09-19","end":"2025-10-02","source":"ООО Ромашка","nominal":"2025-09-20"}])");
    EXPECT_TRUE(state_.cached());
}

// With no source there are no pay days to foresee the next payout from, so the last period ends
// today, the 25th, and nominal is null. Salaries on neighbouring days make one payout, dated by
// the first.
TEST_F(PayPeriodsCommand, WithoutASourceEverySalaryIsOneUnnamedSource) {
    salary(day::from_ymd(2025, 9, 5));
    salary(day::from_ymd(2025, 9, 6));  // one run with the 5th
    salary(day::from_ymd(2025, 9, 19));
    Result<std::string> answer = periods();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, R"([{"start":"2025-09-05","end":"2025-09-18","source":"","nominal":null},)"
                       R"({"start":"2025-09-19","end":"2025-09-25","source":"","nominal":null}])");
}

TEST_F(PayPeriodsCommand, NoSalaryNoPeriods) {
    Result<std::string> answer = periods();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "[]");
    source("5,20");  // a source that has paid nothing yet
    // source() writes past state_, so the cached book has to be dropped by hand; otherwise the
    // second answer would come from the book read before the source existed.
    state::OwnWriteGuard(state_).changed();
    answer = periods();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "[]");
}

// The command hands out the answer kept written with the book: asked again it is the
// same text, and after a write the book's rows as they then stand.
TEST_F(PayPeriodsCommand, KeptAnswerGoesWithTheBook) {
    source("5,20");
    salary(day::from_ymd(2025, 9, 5));
    const std::string first = must(periods());
    EXPECT_EQ(must(periods()), first);
    salary(day::from_ymd(2025, 9, 19));
    // Without this the new salary would stay unseen, and the command would repeat the first
    // answer.
    state::OwnWriteGuard(state_).changed();
    EXPECT_EQ(must(periods()),
              R"([{"start":"2025-09-05","end":"2025-09-18","source":"ООО Ромашка","nominal":"2025-09-05"},)"
              R"({"start":"2025-09-19","end":"2025-10-02","source":"ООО Ромашка","nominal":"2025-09-20"}])");
    // Shows that the equal answers compared above held a real period and were not two empty lists.
    EXPECT_NE(first.find("2025-09-05"), std::string::npos);
}

// The periods of a day are worked out once per book: a book read again (as after any
// write) answers from the rows as they then stand, and another day is worked out anew.
TEST_F(PayPeriodsCommand, KeptWithTheBookForTheDayAndGoneWithIt) {
    source("5,20");
    salary(day::from_ymd(2025, 9, 5));
    salary(day::from_ymd(2025, 9, 19));
    // This test reads the database directly and not through periods(), so it has to flush by
    // itself.
    ledger_.flush();
    const auto text = [](const std::vector<records::PayPeriod>& periods) {
        std::string out;
        for (const records::PayPeriod& p : periods) out += p.start + ".." + p.end + " " + p.source + ";";
        return out;
    };
    const Day today = day::from_ymd(2025, 9, 25);
    // Loaded by hand and not through state_, so that an old and a new book can stand side by side
    // over the same database.
    const ledger::Book book = must(ledger::book::load(ledger_.db(), must(store::registry::load(ledger_.db()))));
    const std::string first = text(must(budget::pay_periods(ledger_.db(), book, today)));
    EXPECT_EQ(first, "2025-09-05..2025-09-18 ООО Ромашка;2025-09-19..2025-10-02 ООО Ромашка;");
    // Changes the pay days under the loaded book. For the same day it must still give its first
    // answer, while a book loaded afterwards gives another.
    source("5");
    ledger_.flush();
    EXPECT_EQ(text(must(budget::pay_periods(ledger_.db(), book, today))), first);
    const ledger::Book again = must(ledger::book::load(ledger_.db(), must(store::registry::load(ledger_.db()))));
    EXPECT_NE(text(must(budget::pay_periods(ledger_.db(), again, today))), first);
    const Day tomorrow = day::from_ymd(2025, 9, 26);
    // Neither book has been asked about tomorrow, so both work it out from the rows as they now
    // stand and agree. Periods kept for the wrong day would make the old book differ.
    EXPECT_EQ(text(must(budget::pay_periods(ledger_.db(), book, tomorrow))),
              text(must(budget::pay_periods(ledger_.db(), again, tomorrow))));
}

// One bad day fails the whole command: the valid 5 before it yields no partial answer, and the
// message names only the 40.
TEST_F(PayPeriodsCommand, ABadStoredPayDayFailsWithItsText) {
    source("5,40");
    salary(day::from_ymd(2025, 9, 5));
    Result<std::string> answer = periods();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "день выплаты 1–31: 40");
}

}  // namespace
}  // namespace korvelin
