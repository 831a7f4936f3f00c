// The journal of whole seeded worlds, read by both tools in their strict modes and by
// hledger's own reports: `hledger check --strict` passes, `ledger --strict bal` and
// `ledger --pedantic bal` exit 0 with nothing on standard error; every bank account's row
// of `hledger bs` at the last day is its balance history's, the two accounts the journal
// adds hold what the program's pairs and openings leave there, and `hledger is -M` with
// the head's options gives analytics' income and spending month by month.
//
// One test a world; hledger takes about 15 s and 800 MB a report at 100,000 operations,
// so these tests run alone (RUN_SERIAL in tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "exports/journal_text.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "statement/bank.hpp"
#include "store/query.hpp"
#include "support/budget_world.hpp"
#include "support/journal_tools.hpp"
#include "support/must.hpp"
#include "support/printed_balances.hpp"
#include "support/seeded_world.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "view/account_history.hpp"
#include "view/analytics.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::must;

// The cells of one CSV line as hledger writes them: each quoted, "," between.
std::vector<std::string> csv_cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.push_back(std::move(cell));
            cell.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    cells.push_back(std::move(cell));
    return cells;
}

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) rows.push_back(csv_cells(line));
    return rows;
}

// "1234.56 RUB, -5.00 USD" as amounts by commodity; "0" as none.
std::map<std::string, Decimal> amounts_of(const std::string& cell) {
    std::map<std::string, Decimal> out;
    std::istringstream parts(cell);
    for (std::string part; std::getline(parts, part, ',');) {
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        const std::size_t space = part.find(' ');
        if (space == std::string::npos) continue;  // a bare 0
        out[part.substr(space + 1)] = must(Decimal::parse(part.substr(0, space)));
    }
    return out;
}

Decimal sum(const Decimal& a, const Decimal& b) { return must(a.add(b)); }

void check_world(testing::TestLedger& world) {
    const std::string journal = testing::journal_of(world);
    const ledger::Book book = world.book();
    store::Connection& db = world.db();
    const auto span = must(store::query_rows<std::string, std::string>(db, "SELECT MIN(date), MAX(date) FROM operation"));
    const Day first = must(notation::parse_day(std::get<0>(span.at(0))));
    const Day last = must(notation::parse_day(std::get<1>(span.at(0))));
    const std::string after_last = notation::day_text(day::add_days(last, 1));

    // Both tools in their strict modes.
    const testing::ToolRun strict = testing::hledger(journal, {"check", "--strict"});
    EXPECT_TRUE(strict.clean()) << strict.error.substr(0, 2000);
    for (const char* mode : {"--strict", "--pedantic"}) {
        const testing::ToolRun led = testing::ledger_tool(journal, {mode, "bal"});
        EXPECT_TRUE(led.clean()) << mode << ": " << led.exit_code << " " << led.error.substr(0, 2000);
    }

    // Every bank account's row of `hledger bs` at the last day is its history's.
    const testing::ToolRun bs = testing::hledger(journal, {"bs", "--date2", "-e", after_last, "-O", "csv", "--no-elide"});
    ASSERT_EQ(bs.exit_code, 0) << bs.error.substr(0, 2000);
    std::map<std::string, std::map<std::string, Decimal>> rows;
    for (const std::vector<std::string>& row : csv_rows(bs.output))
        if (row.size() >= 2 && row[0].starts_with("Активы:")) rows[row[0]] = amounts_of(row[1]);
    ASSERT_FALSE(rows.empty()) << bs.output.substr(0, 2000);
    // Each account is compared at its own last statement's end, past which nothing moves
    // it: the balance history knows it there, and the journal's balance at the last day
    // is that one. An account with balances entered by hand is not: its history goes by
    // them on every day, and the journal carries none.
    const auto figure_in = [](const std::map<std::string, Decimal>& amounts, const std::string& currency) {
        const auto amount = amounts.find(currency);
        return amount == amounts.end() ? Decimal() : amount->second;
    };
    int compared = 0;
    const auto accounts = must(store::query_rows<std::string, std::string>(db, "SELECT folder, name FROM account"));
    for (const auto& [folder, name] : accounts) {
        const auto currencies = must(store::query_rows<std::string>(
            db, "SELECT DISTINCT currency FROM operation WHERE account = ?", folder));
        if (currencies.size() != 1) continue;
        const std::string currency = std::get<0>(currencies.at(0));
        // The account's row, or the rows of its contracts below it.
        const std::string account = "Активы:" +
                                    exports::journal::name_part(statement::bank_display_name(folder.substr(0, folder.find('/'))), "Банк") +
                                    ":" + exports::journal::name_part(name, folder);
        const auto mine = [&](const std::string& row) { return row == account || row.starts_with(account + ":"); };
        const auto entered = must(store::query_rows<std::int64_t>(db, "SELECT COUNT(*) FROM snapshot WHERE account = ?", folder));
        if (std::get<0>(entered.at(0)) > 0) continue;
        const Day end = must(notation::parse_day(std::get<0>(
            must(store::query_rows<std::string>(db, "SELECT MAX(covered_to) FROM statement WHERE account = ?", folder))
                .at(0))));
        const auto history = must(view::accounts::history(db, folder, end, end));
        ASSERT_EQ(history.size(), 1u);
        ASSERT_TRUE(history[0].balance && !history[0].unknown) << folder << " " << notation::day_text(end);
        const Decimal program = must(Decimal::parse(*history[0].balance));
        Decimal journal_figure;
        bool found = false;
        for (const auto& [row, amounts] : rows) {
            if (!mine(row)) continue;
            found = true;
            journal_figure = sum(journal_figure, figure_in(amounts, currency));
        }
        ASSERT_TRUE(found) << folder << " " << account << "\n" << bs.output.substr(0, 3000);
        EXPECT_EQ(notation::money_text(journal_figure), notation::money_text(program)) << folder << " " << account;
        ++compared;
    }
    EXPECT_GT(compared, 0);

    // «Капитал:Начальные остатки» holds what the openings brought: on each contract, its
    // last statement's closing less what its operations moved (the deposit sweeps left out,
    // as the balances leave them out).
    std::map<std::string, Decimal> opening_equity;
    const auto contracts = must(store::query_rows<std::string, std::string, std::optional<std::int64_t>>(
        db, "SELECT contract, currency, closing FROM statement s WHERE covered_to = "
            "(SELECT MAX(covered_to) FROM statement WHERE contract = s.contract) GROUP BY contract"));
    for (const auto& [contract, currency, closing] : contracts) {
        ASSERT_TRUE(closing) << contract;
        const auto moved = must(store::query_rows<std::int64_t>(
            db, "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE contract = ? AND COALESCE(kind, '') NOT IN "
                "('sweep_to_deposit', 'sweep_from_deposit')",
            contract));
        opening_equity[currency] = sum(opening_equity[currency], Decimal::from_kopecks(std::get<0>(moved.at(0)) - *closing));
    }
    const testing::ToolRun equity =
        testing::hledger(journal, {"bal", "-N", "--no-elide", "-O", "csv", "^Капитал:Начальные остатки$", "^Активы:Переводы в пути$"});
    ASSERT_EQ(equity.exit_code, 0) << equity.error;
    std::map<std::string, std::map<std::string, Decimal>> fixed;
    for (const std::vector<std::string>& row : csv_rows(equity.output))
        if (row.size() >= 2 && row[0] != "account") fixed[row[0]] = amounts_of(row[1]);
    EXPECT_FALSE(opening_equity.empty());
    for (const auto& [currency, amount] : opening_equity) {
        const std::map<std::string, Decimal>& held = fixed["Капитал:Начальные остатки"];
        const auto found = held.find(currency);
        EXPECT_EQ(notation::money_text(found == held.end() ? Decimal() : found->second), notation::money_text(amount))
            << currency << "\n" << equity.output;
    }

    // «Активы:Переводы в пути» what the own transfers without a second side moved.
    std::map<std::string, Decimal> in_transit;
    const ledger::classified::In in = ledger::classified::in_period(book, first, last);
    for (std::size_t i = 0; i < ledger::classified::count(in); ++i) {
        const ledger::OpGroup group = ledger::classified::group_of(in, i);
        const bool own = group == ledger::OpGroup::transfer || group == ledger::OpGroup::conversion;
        if (group != ledger::OpGroup::unpaired && !(own && !ledger::classified::pair_of(in, i))) continue;
        const ledger::LedgerOp& op = ledger::classified::stored(in, i);
        in_transit[op.currency.str()] = sum(in_transit[op.currency.str()], -op.amount);
    }
    EXPECT_FALSE(in_transit.empty());
    for (auto& [currency, amount] : in_transit) {
        const std::map<std::string, Decimal>& held = fixed["Активы:Переводы в пути"];
        const auto found = held.find(currency);
        EXPECT_EQ(notation::money_text(found == held.end() ? Decimal() : found->second), notation::money_text(amount))
            << currency << "\n" << equity.output;
    }

    // `hledger is -M --date2`: analytics' income and spending month by month.
    const testing::ToolRun is = testing::hledger(journal, {"is", "-M", "--date2", "-O", "csv"});
    ASSERT_EQ(is.exit_code, 0) << is.error;
    const records::Analytics analytics = must(view::analytics::build(db, book, first, last));
    // The months by their header ("2024-01"); a row of totals ends each of "Revenues" and
    // "Expenses", a column a month.
    std::vector<std::string> months;
    std::optional<std::vector<std::string>> revenues, expenses;
    std::string section;
    for (const std::vector<std::string>& row : csv_rows(is.output)) {
        if (row.empty()) continue;
        if (row[0] == "Account") months = row;
        if (row[0] == "Revenues" || row[0] == "Expenses") section = row[0];
        const bool total = row[0] == "total" || row[0] == "Total:";
        if (total && section == "Revenues" && !revenues) revenues = row;
        if (total && section == "Expenses" && !expenses) expenses = row;
    }
    ASSERT_TRUE(revenues && expenses && !months.empty()) << is.output.substr(0, 3000);
    const auto rub_of = [](const std::string& cell) {
        const std::map<std::string, Decimal> amounts = amounts_of(cell);
        const auto found = amounts.find("RUB");
        return notation::money_text(found == amounts.end() ? Decimal() : found->second);
    };
    for (const records::MonthSummary& month : analytics.months) {
        const auto column = std::find(months.begin(), months.end(), month.month);
        ASSERT_NE(column, months.end()) << month.month << "\n" << is.output.substr(0, 1000);
        const auto at = static_cast<std::size_t>(column - months.begin());
        EXPECT_EQ(rub_of((*revenues)[at]), notation::money_text(must(Decimal::parse(month.income_rub)))) << month.month;
        EXPECT_EQ(rub_of((*expenses)[at]), notation::money_text(must(Decimal::parse(month.spending_rub))))
            << month.month;
    }
    // Months before the first operation's (the openings' day before) hold none of either.
    for (std::size_t at = 1; at < months.size(); ++at)
        if (months[at] < analytics.months.front().month) {
            EXPECT_EQ(rub_of((*revenues)[at]), "0.00") << months[at];
            EXPECT_EQ(rub_of((*expenses)[at]), "0.00") << months[at];
        }
}

// Each world as `make-world … --balances` makes it: every statement prints its opening
// and closing balances, chained from 1,000,000.00 on each contract's first.
void with_balances(testing::TestLedger& world) { testing::print_statement_balances(world.db(), 100'000'000); }

TEST(JournalWorlds, TheSmallWorld) {
    testing::TempDir data;
    testing::build_world(data.path(), testing::kSmallWorld);
    testing::TestLedger world(data.path());
    with_balances(world);
    check_world(world);
}

TEST(JournalWorlds, TheLargeWorldOf120Months) {
    testing::TempDir data;
    testing::WorldSize size = testing::kLargeWorld;
    size.months = 120;
    testing::build_world(data.path(), size);
    testing::TestLedger world(data.path());
    with_balances(world);
    check_world(world);
}

TEST(JournalWorlds, TheBudgetWorld) {
    testing::TempDir data;
    testing::build_world(data.path(), testing::kLargeWorld);
    testing::add_source_and_budget(data.path() / "data" / "korvelin.db");
    testing::TestLedger world(data.path());
    with_balances(world);
    check_world(world);
}

}  // namespace
}  // namespace korvelin
