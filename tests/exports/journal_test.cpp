// The whole book as a journal: hledger and ledger read it as it is, every statement's
// closing balance holds as an assertion (and a kopeck off fails both), own transfers are
// one transaction, even across statement ends where each tool checks a balance in its
// own order, and names stay one account each.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "statement/operation.hpp"
#include "store/query.hpp"
#include "support/journal_tools.hpp"
#include "support/must.hpp"
#include "support/printed_balances.hpp"
#include "support/test_ledger.hpp"
#include "view/account_history.hpp"

namespace korvelin {
namespace {

using testing::TestLedger;

constexpr const char* kMain = "40817810000000000001";
constexpr const char* kSave = "40817810000000000002";
constexpr const char* kDollars = "40817840000000000003";

Day d(int y, unsigned m, unsigned day) { return day::from_ymd(y, m, day); }

// An own transfer's two legs as the banks print them: the text names the other own contract.
void transfer_out(TestLedger& l, Day day, std::int64_t kopecks) {
    l.op(kMain, day, -kopecks, std::string("Перевод на счёт ") + kSave);
}
void transfer_in(TestLedger& l, Day day, std::int64_t kopecks) {
    l.op(kSave, day, kopecks, std::string("Перевод со счёта ") + kMain);
}

// Three months of a rouble card, a savings account and a dollar account, a statement a
// month each, with a transfer across each month's end: in January the savings' statement
// ends first, in February both end on one day, in March the card's ends first.
void three_months(TestLedger& l) {
    l.owner("Личный").owner_alias("ИВАНОВ ИВАН ИВАНОВИЧ");
    l.account("t-bank/main", "Основной", kMain).account("sber/save", "Копилка", kSave);
    l.account("t-bank/usd", "Доллары", kDollars, "USD");
    for (unsigned day = 5; day <= 31; ++day) l.rate("USD", d(2024, 1, day), "90.1234");
    l.rate("USD", d(2024, 2, 1), "91.5000");
    const auto spend = [&](const char* contract, Day day, std::int64_t kopecks, const char* text) {
        l.op(contract, day, -kopecks, text).kind = statement::OpKind::card_purchase;
    };
    const auto salary = [&](Day day) {
        l.op(kMain, day, 15'000'000, "Зарплата по реестру ООО Работодатель").kind = statement::OpKind::transfer_in;
    };
    const auto interest = [&](Day day, std::int64_t kopecks) {
        l.op(kSave, day, kopecks, "Проценты на остаток").kind = statement::OpKind::interest;
    };

    salary(d(2024, 1, 5));
    auto& shop = l.op(kMain, d(2024, 1, 6), -50'000, "Оплата в SHOP001 MOSCOW RUS");
    shop.kind = statement::OpKind::card_purchase;
    shop.book_date = d(2024, 1, 7);
    transfer_out(l, d(2024, 1, 10), 1'000'000);
    transfer_in(l, d(2024, 1, 10), 1'000'000);
    auto& buy = l.op(kMain, d(2024, 1, 12), -901'234, "Покупка валюты USD");
    buy.kind = statement::OpKind::conversion;
    buy.op_amount = Decimal::from_kopecks(10'000);
    buy.op_currency = "USD";
    l.op(kDollars, d(2024, 1, 12), 10'000, "Покупка валюты USD").kind = statement::OpKind::conversion;
    spend(kDollars, d(2024, 1, 3), 200, "Оплата в EBAY");  // before any rate
    spend(kDollars, d(2024, 1, 15), 500, "Оплата в AMAZON SEATTLE USA");
    spend(kMain, d(2024, 1, 20), 30'000, "Оплата в SHOP002 MOSCOW RUS");
    l.op(kMain, d(2024, 1, 21), 30'000, "Отмена операции SHOP002");
    l.op(kMain, d(2024, 1, 22), -100'000, "Перевод на вклад").kind = statement::OpKind::sweep_to_deposit;
    transfer_out(l, d(2024, 1, 29), 200'000);
    interest(d(2024, 1, 30), 1'234);
    spend(kMain, d(2024, 1, 31), 10'000, "Оплата в SHOP003 MOSCOW RUS");
    spend(kDollars, d(2024, 1, 31), 100, "Оплата в AMAZON SEATTLE USA");
    l.flush();

    transfer_in(l, d(2024, 2, 1), 200'000);
    salary(d(2024, 2, 5));
    transfer_out(l, d(2024, 2, 27), 300'000);
    spend(kMain, d(2024, 2, 29), 20'000, "Оплата в SHOP001 MOSCOW RUS");
    interest(d(2024, 2, 29), 2'345);
    spend(kDollars, d(2024, 2, 29), 100, "Оплата в AMAZON SEATTLE USA");
    l.flush();

    transfer_in(l, d(2024, 3, 1), 300'000);
    salary(d(2024, 3, 5));
    transfer_out(l, d(2024, 3, 29), 400'000);
    spend(kMain, d(2024, 3, 29), 30'000, "Оплата в SHOP001 MOSCOW RUS");
    interest(d(2024, 3, 31), 3'456);
    spend(kDollars, d(2024, 3, 31), 100, "Оплата в AMAZON SEATTLE USA");
    l.flush();

    transfer_in(l, d(2024, 4, 1), 400'000);
    interest(d(2024, 4, 2), 4'567);
    l.flush();
    testing::print_statement_balances(l.db(), 100'000'000);
}

std::int64_t count_of(TestLedger& l, const std::string& sql) {
    return std::get<0>(testing::must(store::query_rows<std::int64_t>(l.db(), sql)).at(0));
}

// Each transaction's first line and the ids it carries, its own and its postings'.
struct Transactions {
    int with_code = 0;             // operations' transactions: "* (id)"
    std::multiset<std::int64_t> ids;
};

Transactions transactions_of(const std::string& journal) {
    Transactions t;
    static const std::regex code(R"(^\d{4}-\d{2}-\d{2}(=\d{4}-\d{2}-\d{2})? \* \(\d+\) )");
    static const std::regex id(R"(id: (\d+))");
    std::istringstream lines(journal);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, code)) ++t.with_code;
        for (auto m = std::sregex_iterator(line.begin(), line.end(), id); m != std::sregex_iterator(); ++m)
            t.ids.insert(std::stoll((*m)[1]));
    }
    return t;
}

TEST(Journal, BothToolsReadItAndEveryClosingHolds) {
    TestLedger l;
    three_months(l);
    const std::string journal = testing::journal_of(l);
    const testing::BothTools tools = testing::check_with_both(journal);
    EXPECT_TRUE(tools.hledger_check.clean()) << tools.hledger_check.error << "\n" << journal;
    EXPECT_TRUE(tools.ledger_bal.clean()) << tools.ledger_bal.error;

    // Every statement printed both balances; each contract opens once and each closing is
    // checked on a posting of zero, never assigned.
    const std::int64_t statements = count_of(l, "SELECT COUNT(*) FROM statement");
    std::size_t closings = 0;
    for (std::size_t at = journal.find("  0 "); at != std::string::npos; at = journal.find("  0 ", at + 1)) ++closings;
    EXPECT_EQ(static_cast<std::int64_t>(closings), statements);
    std::size_t openings = 0;
    for (std::size_t at = journal.find("Начальный остаток"); at != std::string::npos;
         at = journal.find("Начальный остаток", at + 1))
        ++openings;
    EXPECT_EQ(openings, 3u);

    // One transaction an operation, a pair's two in one, and every operation's id once.
    const Transactions t = transactions_of(journal);
    const std::int64_t operations = count_of(l, "SELECT COUNT(*) FROM operation");
    std::set<std::int64_t> distinct(t.ids.begin(), t.ids.end());
    EXPECT_EQ(distinct.size(), t.ids.size()) << "each operation's id once";
    EXPECT_EQ(static_cast<std::int64_t>(distinct.size()), operations);
    const std::int64_t whole_pairs = operations - t.with_code;
    // Four transfers and a conversion; the March transfer goes in two legs through
    // «Активы:Переводы в пути», as no place in ledger's reading suits it whole.
    EXPECT_EQ(whole_pairs, 4);
    EXPECT_NE(journal.find("Активы:Переводы в пути  -4000.00 RUB"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Активы:Переводы в пути  4000.00 RUB"), std::string::npos) << journal;

    // A conversion carries its total price; a foreign spending with a rouble value is
    // priced at it, one without a rate stays in its currency.
    EXPECT_NE(journal.find("Активы:Т-Банк:Доллары  100.00 USD @@ 9012.34 RUB"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Активы:Т-Банк:Доллары  -5.00 USD @@ 450.62 RUB"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Активы:Т-Банк:Доллары  -2.00 USD\n"), std::string::npos) << journal;
    EXPECT_NE(journal.find("P 2024-02-01 USD 91.5"), std::string::npos) << journal;
    // The cancelled charge and its cancellation stay out of spending and income.
    EXPECT_NE(journal.find("Прочее:Отменённые операции  300.00 RUB"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Прочее:Отменённые операции  -300.00 RUB"), std::string::npos) << journal;

    // A closing a kopeck off fails both tools.
    const std::string closing = "Активы:Сбербанк:Копилка  0 RUB = ";
    const std::size_t at = journal.find(closing);
    ASSERT_NE(at, std::string::npos);
    std::string off = journal;
    const std::size_t end = off.find(" RUB\n", at + closing.size());
    const std::string figure = off.substr(at + closing.size(), end - at - closing.size());
    const Decimal changed = testing::must(Decimal::parse(figure)).add(Decimal::from_kopecks(1)).value();
    off.replace(at + closing.size(), figure.size(), notation::money_text(changed));
    const testing::BothTools broken = testing::check_with_both(off);
    EXPECT_NE(broken.hledger_check.exit_code, 0);
    EXPECT_NE(broken.ledger_bal.exit_code, 0);
}

// Where a transfer's legs straddle statement ends, each tool meets every closing with the
// legs of its day and none later: ledger checks as it reads, hledger by date.
TEST(Journal, TransfersAcrossStatementEndsKeepTheClosingsTrue) {
    TestLedger l;
    three_months(l);
    const std::string journal = testing::journal_of(l);
    // January: the savings' closing of the 30th, then the transfer of the 29th, then the
    // card's closing of the 31st.
    const std::size_t save_closing = journal.find("2024-01-30 * Остаток на конец выписки");
    const std::size_t pair = journal.find("2024-01-29 * (");
    const std::size_t main_closing = journal.find("2024-01-31 * Остаток на конец выписки");
    ASSERT_NE(pair, std::string::npos) << journal;
    EXPECT_LT(save_closing, pair);
    EXPECT_LT(pair, main_closing);
    EXPECT_NE(journal.find("  ; [2024-02-01=2024-02-01]\n    ; id: "), std::string::npos) << journal;
    // February: both closings of the 29th, the savings' before the transfer of the 27th.
    const std::size_t february = journal.find("2024-02-27 * (");
    const std::size_t closings = journal.find("2024-02-29 * Остаток на конец выписки");
    ASSERT_NE(february, std::string::npos) << journal;
    EXPECT_LT(closings, february);
    EXPECT_LT(february, journal.find("2024-02-29 * Остаток на конец выписки", closings + 1));
    EXPECT_TRUE(testing::check_with_both(journal).ledger_bal.clean());
}

TEST(Journal, NamesStayOneAccountEachAndTextsStayOnTheirLine) {
    TestLedger l;
    l.account("t-bank/main", "Счёт: основной", kMain);
    l.account("sber/save", "(Старый)  \tвклад", kSave);
    l.category("Дом: ремонт", "spending").rule("Дом: ремонт", "СТРОЙМАРКЕТ");
    l.party("(ООО) Ромашка; филиал").alias("(ООО) Ромашка; филиал", "ROMASHKA");
    l.op(kMain, d(2024, 1, 5), -10'000, "Оплата в СТРОЙМАРКЕТ").kind = statement::OpKind::card_purchase;
    l.op(kSave, d(2024, 1, 6), -20'000, "Оплата в ROMASHKA").kind = statement::OpKind::card_purchase;
    l.op(kMain, d(2024, 1, 7), -30'000, "Оплата;\tпо\nссылке").kind = statement::OpKind::card_purchase;
    const std::string journal = testing::journal_of(l);
    const testing::BothTools tools = testing::check_with_both(journal);
    EXPECT_TRUE(tools.hledger_check.clean()) << tools.hledger_check.error << "\n" << journal;
    EXPECT_TRUE(tools.ledger_bal.clean()) << tools.ledger_bal.error;

    const testing::ToolRun accounts = testing::hledger(journal, {"accounts"});
    std::set<std::string> names;
    std::istringstream lines(accounts.output);
    for (std::string line; std::getline(lines, line);) names.insert(line);
    EXPECT_TRUE(names.contains("Активы:Т-Банк:Счёт： основной")) << accounts.output;
    EXPECT_TRUE(names.contains("Активы:Сбербанк:（Старый) вклад")) << accounts.output;
    EXPECT_TRUE(names.contains("Расходы:Трата:Дом： ремонт")) << accounts.output;
    EXPECT_TRUE(names.contains("Расходы:По стороне:（ООО) Ромашка; филиал")) << accounts.output;
    const testing::ToolRun ledger_accounts = testing::ledger_tool(journal, {"accounts"});
    EXPECT_EQ(ledger_accounts.output, accounts.output);

    // The descriptions as both tools read them: the party's label, the statement's text
    // on one line, neither cut at a ";" nor taken for a code.
    const testing::ToolRun payees = testing::ledger_tool(journal, {"payees"});
    EXPECT_NE(payees.output.find("(ООО) Ромашка； филиал\n"), std::string::npos) << payees.output;
    EXPECT_NE(payees.output.find("Оплата； по ссылке\n"), std::string::npos) << payees.output;
    const testing::ToolRun described = testing::hledger(journal, {"print", "-O", "csv"});
    EXPECT_NE(described.output.find("\"(ООО) Ромашка； филиал\""), std::string::npos) << described.output;
}

// The month-end balance of every account the journal gives (by the operation's own day,
// its second date) is what the balance history gives on the days it knows, a gap between
// statements and an account of two contracts included.
TEST(Journal, MonthEndBalancesAreTheHistorys) {
    TestLedger l;
    three_months(l);
    l.contract("t-bank/main", "40817810000000000009");
    l.op("40817810000000000009", d(2024, 1, 9), 5'000'000, "Вклад пополнен");
    l.op("40817810000000000009", d(2024, 3, 9), -1'000'000, "Вклад частично снят");
    l.flush();
    testing::print_statement_balances(l.db(), 100'000'000);
    // The savings' February statement is lost: March opens where February closed.
    l.sql("DELETE FROM operation WHERE statement_id = (SELECT id FROM statement WHERE contract = '40817810000000000002' "
          "AND period_from LIKE '2024-02-%'); DELETE FROM statement WHERE contract = '40817810000000000002' "
          "AND period_from LIKE '2024-02-%';");
    const std::string journal = testing::journal_of(l);
    const testing::BothTools tools = testing::check_with_both(journal);
    ASSERT_TRUE(tools.hledger_check.clean()) << tools.hledger_check.error << "\n" << journal;
    ASSERT_TRUE(tools.ledger_bal.clean()) << tools.ledger_bal.error;
    EXPECT_NE(journal.find("Остаток на начало выписки, поправка к операциям до неё"), std::string::npos);
    EXPECT_NE(journal.find("Активы:Т-Банк:Основной:40817810000000000009"), std::string::npos);

    const std::map<std::string, std::string> accounts = {{"t-bank/main", "Активы:Т-Банк:Основной"},
                                                         {"sber/save", "Активы:Сбербанк:Копилка"},
                                                         {"t-bank/usd", "Активы:Т-Банк:Доллары"}};
    int compared = 0;
    for (const Day month_end : {d(2024, 1, 31), d(2024, 2, 29), d(2024, 3, 31)}) {
        const std::string day = notation::day_text(month_end);
        const std::string next = notation::day_text(day::add_days(month_end, 1));
        const testing::ToolRun h =
            testing::hledger(journal, {"bal", "-t", "--date2", "-I", "-e", next, "-N", "--no-elide", "-O", "csv", "^Активы"});
        const testing::ToolRun led = testing::ledger_tool(
            journal, {"--effective", "-e", next, "bal", "^Активы", "--no-total", "--format",
                      "%(account)|%(scrub(display_total))\n"});
        for (const auto& [folder, account] : accounts) {
            const auto rows = testing::must(view::accounts::history(l.db(), folder, month_end, month_end));
            ASSERT_EQ(rows.size(), 1u);
            if (!rows[0].balance || rows[0].unknown) continue;
            const std::string line = "\"" + account + "\",\"" + *rows[0].balance + " ";
            EXPECT_NE(h.output.find(line), std::string::npos) << folder << " " << day << ": " << *rows[0].balance
                                                                << "\n" << h.output;
            EXPECT_NE(led.output.find(account + "|" + *rows[0].balance + " "), std::string::npos)
                << folder << " " << day << ": " << *rows[0].balance << "\n" << led.output << led.error;
            ++compared;
        }
    }
    // March's end is past the card's and the second contract's last statement: unknown.
    EXPECT_EQ(compared, 8);
}

// A statement made on its last day printed its closing before that day was over: a later
// statement brings the rest of the day, and that closing is asserted nowhere.
TEST(Journal, AClosingPrintedMidDayIsNotChecked) {
    TestLedger l;
    l.account("t-bank/main", "Основной", kMain);
    const auto statement = [&](Day from, Day to, Day created, std::int64_t opening, std::int64_t closing,
                               std::vector<std::pair<Day, std::int64_t>> ops) {
        statement::Statement s;
        s.contract = kMain;
        s.currency = "RUB";
        s.period_from = from;
        s.period_to = to;
        s.created = created;
        s.opening = Decimal::from_kopecks(opening);
        s.closing = Decimal::from_kopecks(closing);
        for (const auto& [day, kopecks] : ops)
            s.operations.push_back(statement::new_operation(day, Decimal::from_kopecks(kopecks),
                                                            "Оплата " + std::to_string(kopecks)));
        return l.statement(s);
    };
    // Made on the 10th at noon: one payment of the day so far.
    statement(d(2024, 1, 1), d(2024, 1, 10), d(2024, 1, 10), 100'000, 90'000, {{d(2024, 1, 10), -10'000}});
    // The whole of the 10th, and on.
    statement(d(2024, 1, 10), d(2024, 1, 20), d(2024, 1, 21), 100'000, 60'000,
              {{d(2024, 1, 10), -10'000}, {d(2024, 1, 10), -20'000}, {d(2024, 1, 15), -10'000}});
    const std::string journal = testing::journal_of(l);
    EXPECT_EQ(journal.find("= 900.00 RUB"), std::string::npos) << journal;
    EXPECT_NE(journal.find("Активы:Т-Банк:Основной  0 RUB = 600.00 RUB"), std::string::npos) << journal;
    const testing::BothTools tools = testing::check_with_both(journal);
    EXPECT_TRUE(tools.hledger_check.clean()) << tools.hledger_check.error << "\n" << journal;
    EXPECT_TRUE(tools.ledger_bal.clean()) << tools.ledger_bal.error;
}

TEST(Journal, TheAnonymisedDisplayWritesCleanedTextsAndNoContractDigits) {
    TestLedger l;
    l.account("t-bank/main", "Основной", kMain).contract("t-bank/main", "40817810000000000009");
    l.card("9012", "Личный");
    const std::string raw = "Оплата картой 427612******9012 в SHOP";
    l.op(kMain, d(2024, 1, 5), -10'000, raw).kind = statement::OpKind::card_purchase;
    l.op("40817810000000000009", d(2024, 1, 6), 10'000, "Пополнение");
    const std::string plain = testing::journal_of(l);
    const std::string masked = testing::journal_of(l, view::Display::anonymised);
    std::string cleaned;
    for (const ledger::LedgerOp& op : l.book().ops)
        if (op.description.view() == raw) cleaned = op.text.str();
    ASSERT_NE(cleaned, raw);
    EXPECT_NE(plain.find(raw), std::string::npos) << plain;
    EXPECT_EQ(masked.find(raw), std::string::npos) << masked;
    EXPECT_NE(masked.find(cleaned), std::string::npos) << masked;
    EXPECT_EQ(masked.find("40817810000000000009"), std::string::npos) << masked;
    EXPECT_NE(masked.find("Активы:Т-Банк:Основной:••••"), std::string::npos) << masked;
    EXPECT_TRUE(testing::check_with_both(masked).hledger_check.clean());
}

}  // namespace
}  // namespace korvelin
