// The feed's rows as a table: what a spreadsheet with a Russian locale reads, read back
// here by Python's csv module; a text that looks like a formula stays text, and a
// control character is a space, as in the journal.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exports/csv.hpp"
#include "records/ops_query.hpp"
#include "support/must.hpp"
#include "support/run_program.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

// Pins the rules for one text cell. A text starting with =, +, - or @ gets an apostrophe in front;
// a semicolon or a quote makes the cell quoted, with inner quotes doubled. The apostrophe goes
// inside the quotes, as in the HYPERLINK case.
TEST(CsvCell, FormulasStayTextAndSeparatorsAreQuoted) {
    struct Case {
        std::string text;
        std::string cell;
    };
    // Each control character becomes one space, so CR LF leaves two, and a line break alone needs
    // no quoting. Invisible formatting characters vanish without a space. Only the first character
    // decides about the apostrophe, so x=1 stays as it is.
    const std::vector<Case> cases = {
        {"Оплата в SHOP001", "Оплата в SHOP001"},
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"=1+2", "'=1+2"},
        {"+7 999 123-45-67", "'+7 999 123-45-67"},
        {"-5% скидка", "'-5% скидка"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tвкладка", " вкладка"},
        {"\rвозврат", " возврат"},
        {"a;b", "\"a;b\""},
        {"line\nbreak", "line break"},
        {"line\r\nbreak;", "\"line  break;\""},
        {"\x1b[31mкрасный\x7f", " [31mкрасный "},
        {"C1\u0085\u009b", "C1  "},
        {"\u202Eтёчс\u202C и \u2066изоляция\u2069", "тёчс и изоляция"},
        {"\u200Fметка справа налево\u200F", "метка справа налево"},
        {"Кофе\u200Bйня\u2060 «Зерно»\u00AD\uFEFF", "Кофейня «Зерно»"},
        {"\u034Fсоединитель\u180E и\uFE0F выбор", "соединитель и выбор"},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"", ""},
        {"x=1", "x=1"},
    };
    for (const Case& c : cases) {
        std::string out;
        exports::csv::append_text_cell(out, c.text);
        EXPECT_EQ(out, c.cell) << c.text;
    }
}

// Rows the Python csv module reads from the file, as a list of lists of texts.
json read_back(const std::string& table) {
    // The directory must outlive the Python run, as the script opens the file by its path.
    testing::TempDir dir;
    testing::write_file(dir / "table.csv", table);
    const testing::Finished read = testing::run_program(
        "/usr/bin/python3", testing::environment_without({}), {},
        {"-c",
         "import csv, json, sys\n"
         "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
         "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
         (dir / "table.csv").string()});
    // A fatal gtest assertion cannot be used in a function that returns a value, so a failed run
    // is only recorded here and parsing its output comes next.
    EXPECT_EQ(read.exit_code, 0) << read.standard_error;
    return json::parse(read.standard_output);
}

TEST(CsvTable, ASpreadsheetReadsEveryCellAsWritten) {
    testing::TestLedger l;
    const std::string awkward = "Счёт; \"основной\"\nвторой";
    l.account("t-bank/main", awkward, "40817810000000000001");
    l.account("t-bank/usd", "Доллары", "40817840000000000003", "USD");
    // Amounts are given in kopecks: -123456 is read back below as -1234,56.
    auto& shop = l.op("40817810000000000001", day::from_ymd(2024, 5, 1), -123'456, "=HYPERLINK(\"http://x\";\"y\")");
    shop.kind = statement::OpKind::card_purchase;
    shop.book_date = day::from_ymd(2024, 5, 2);
    shop.time = "12:30";
    auto& abroad = l.op("40817840000000000003", day::from_ymd(2024, 5, 3), -500, "Оплата в AMAZON");
    // Three currencies meet in this row: the dollar account is charged 5.00, the purchase itself
    // was 4.50 euros, and with no dollar rate loaded its rouble column must stay empty.
    abroad.op_amount = Decimal::from_kopecks(450);
    abroad.op_currency = "EUR";
    l.flush();
    const ledger::Book book = l.book();
    std::string table;
    records::OpsQuery query;
    query.start = "2024-01-01";
    query.end = "2024-12-31";
    // The table arrives in pieces through the callback, which joins them. The returned count
    // leaves out the heading, hence two here and three lines when read back.
    const std::uint64_t rows = testing::must(exports::csv::write(
        l.db(), book, query, view::Display::plain,
        [&](std::string_view piece) -> Status {
            table += piece;
            return {};
        },
        {}));
    EXPECT_EQ(rows, 2u);
    // The byte order mark tells a spreadsheet that the file is UTF-8. Python's utf-8-sig removes
    // it again in read_back.
    EXPECT_TRUE(table.starts_with("\xEF\xBB\xBF" "Дата операции;Дата проводки;Время;"));
    // The first line feed ends the heading, and the carriage return must stand right before it.
    EXPECT_EQ(table.find("\r\n"), table.find('\n') - 1) << "the rows end in CRLF";

    const json read = read_back(table);
    ASSERT_EQ(read.size(), 3u) << read.dump();
    EXPECT_EQ(read[0].size(), 17u);
    EXPECT_EQ(read[0][16], "Номер");
    const json& first = read[1];
    EXPECT_EQ(first[0], "01.05.2024");
    EXPECT_EQ(first[1], "02.05.2024");
    EXPECT_EQ(first[2], "12:30");
    EXPECT_EQ(first[3], "Счёт; \"основной\" второй") << "the line break a space";
    EXPECT_EQ(first[4], "RUB");
    EXPECT_EQ(first[5], "-1234,56") << "an amount stays a number";
    EXPECT_EQ(first[8], "-1234,56");
    EXPECT_EQ(first[10], "Трата");
    // The CSV reader removes the quoting but not the apostrophe, which is part of the cell's text.
    // Amounts such as -1234,56 get none.
    EXPECT_EQ(first[13], "'=HYPERLINK(\"http://x\";\"y\")") << "the formula is text";
    // The id is looked up by the original description, since the apostrophe exists only in the
    // exported table.
    EXPECT_EQ(first[16], std::to_string(l.op_id("=HYPERLINK(\"http://x\";\"y\")")));
    const json& second = read[2];
    EXPECT_EQ(second[5], "-5,00");
    EXPECT_EQ(second[6], "4,50");
    EXPECT_EQ(second[7], "EUR");
    EXPECT_EQ(second[8], "") << "no rate, no rouble value";
}

}  // namespace
}  // namespace korvelin
