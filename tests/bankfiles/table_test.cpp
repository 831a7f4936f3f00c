// A CSV or 1C file's table as the reading child answers it, and every bound it keeps.
#include "bankfiles/table.hpp"

#include <gtest/gtest.h>

#include "support/bank_file_bytes.hpp"

namespace korvelin::bankfiles {
namespace {

using testing::encoded;
using testing::FixtureEncoding;

// Reads delimited and 1C text from memory and checks the kind, encoding and delimiter found, the
// cells, and the exact words of each refusal. What the request leaves empty is worked out from the
// bytes; what it names is used. A row is kept as one joined string, so this helper splits the rows
// back into cells before they are compared.
std::vector<std::vector<std::string>> cells(const Table& table) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& row : table.rows) {
        auto& made = out.emplace_back();
        // The pieces are string views, so they are copied and the result does not depend on the
        // table staying alive.
        for (const std::string_view cell : cells_of(row)) made.emplace_back(cell);
    }
    return out;
}

TEST(BankFileTable, QuotedCellsDelimiterFoundEmptyLinesKept) {
    // The quoted cell holds the delimiter, doubled quotes and a line break, so six lines of text
    // make five rows.
    const std::string text = encoded(
        "Выписка\r\n\r\nДата;Сумма;Описание\r\n01.02.2024;-1 234,56;\"Кафе; \"\"Ромашка\"\"\r\nМосква\"\r\n"
        "02.02.2024;100,00;\r\n",
        FixtureEncoding::windows1251);
    const Result<Table> table = read_table(text, {});
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->kind, FileKind::csv);
    EXPECT_EQ(table->encoding, Encoding::windows1251);
    EXPECT_EQ(table->delimiter, ';');
    using Rows = std::vector<std::vector<std::string>>;
    // A blank line is a row with no cells at all, while a delimiter at the end of a line makes one
    // more, empty cell.
    EXPECT_EQ(cells(*table), (Rows{{"Выписка"},
                                   {},
                                   {"Дата", "Сумма", "Описание"},
                                   {"01.02.2024", "-1 234,56", "Кафе; \"Ромашка\"\r\nМосква"},
                                   {"02.02.2024", "100,00", ""}}));
    const Result<Table> commas = read_table("a,b,\"c;d\"\n1,2,3\n", {});
    ASSERT_TRUE(commas);
    EXPECT_EQ(commas->delimiter, ',');
    EXPECT_EQ(cells(*commas), (Rows{{"a", "b", "c;d"}, {"1", "2", "3"}}));
}

TEST(BankFileTable, ExchangeFileSplitsKeyAndValue) {
    // A line is cut at its first equals sign, so the one inside "Оплата = 5" stays in the value; a
    // line without any is a single cell.
    const std::string text = encoded(
        "1CClientBankExchange\r\nКодировка=Windows\r\nСекцияДокумент=Платежное поручение\r\nНазначениеПлатежа=Оплата = 5\r\n"
        "КонецДокумента\r\n",
        FixtureEncoding::windows1251);
    const Result<Table> table = read_table(text, {});
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->kind, FileKind::exchange);
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(cells(*table), (Rows{{"1CClientBankExchange"},
                                   {"Кодировка", "Windows"},
                                   {"СекцияДокумент", "Платежное поручение"},
                                   {"НазначениеПлатежа", "Оплата = 5"},
                                   {"КонецДокумента"}}));
}

TEST(BankFileTable, BoundsRefusedNamingTheRow) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string refusal;
    };
    std::vector<Case> cases;
    cases.push_back({"columns", "a;b\n" + std::string(1'000'000, ';') + "\n", "в строке 2 больше 256 столбцов"});
    // Two MiB without a delimiter break the cell's bound too, but the line's bound is the one
    // told.
    cases.push_back({"line", "a;b\n" + std::string(2u << 20, 'x') + "\n", "строка 2 длиннее 1 МиБ"});
    cases.push_back({"cell", "a;b\n" + std::string(4097, 'x') + "\n", "в строке 2 ячейка длиннее 4096 знаков"});
    // The length is given because a plain literal would end at the zero byte. Counting from 0,
    // that byte stands at position 6.
    cases.push_back({"nul", std::string("a;b\n1;\0\n", 8), "нулевой байт на позиции 6"});
    cases.push_back({"control", "a;b\n1;\x1F\n", "управляющий символ в строке 2"});
    cases.push_back({"quote", "a;b\n1;\"2\n", "в строке 2 не закрыта кавычка"});
    // Inside quotes the same; the first of two faults in a cell is the one told.
    cases.push_back({"quoted cell", "a;b\n1;\"" + std::string(4097, 'x') + "\"\n", "в строке 2 ячейка длиннее 4096 знаков"});
    cases.push_back({"quoted control", "a;b\n1;\"x\x01y\"\n", "управляющий символ в строке 2"});
    cases.push_back({"long, then control", "a;b\n" + std::string(4097, 'x') + "\x01\n", "в строке 2 ячейка длиннее 4096 знаков"});
    cases.push_back({"control, then long", "a;b\n\x01" + std::string(5000, 'x') + "\n", "управляющий символ в строке 2"});
    std::string letters = "a;b\n";
    for (int i = 0; i < 4097; ++i) letters += "я";
    cases.push_back({"letters", letters + "\n", "в строке 2 ячейка длиннее 4096 знаков"});
    std::string many;
    many.reserve(2'100'000);
    // The loop runs one past kMaxRows, making the smallest count that must be refused.
    for (std::size_t i = 0; i <= kMaxRows; ++i) many.append("1\n");
    cases.push_back({"rows", std::move(many), "больше 1000000 строк"});
    for (const Case& c : cases) {
        const Result<Table> table = read_table(c.bytes, {});
        ASSERT_FALSE(table) << c.name;
        // The whole text is compared, so a change of wording in a refusal has to be made here as
        // well.
        EXPECT_EQ(table.error(), c.refusal) << c.name;
    }
    // A cell's bound is in characters: 4,096 letters of two bytes each are within it.
    std::string fitting = "a;b\n";
    for (int i = 0; i < 4096; ++i) fitting += "я";
    // The first four bytes of fitting are the header line, so substr(4) is the letters alone. Row
    // 2 holds them once bare and once quoted, each exactly at the bound.
    const Result<Table> fits = read_table(fitting + ";\"" + fitting.substr(4) + "\"\n", {});
    ASSERT_TRUE(fits) << fits.error();
    EXPECT_EQ(cells(*fits)[1], (std::vector<std::string>{fitting.substr(4), fitting.substr(4)}));
    // The refusal is led by the file's name without its directory.
    const Result<Table> named = read_table_in_process({"/tmp/Выписка.csv", std::string_view("a\0", 2), {}});
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error(), "Выписка.csv: нулевой байт на позиции 1");
}

TEST(BankFileTable, ProfileEncodingAndDelimiterAreTaken) {
    const std::string text = encoded("а|б\r\n", FixtureEncoding::koi8r);
    // The bytes of KOI8-R letters are letters in Windows-1251 too, only different ones, so the
    // result shows that the named encoding was used.
    const Result<Table> table = read_table(text, {.encoding = Encoding::koi8r, .delimiter = '|'});
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(cells(*table), (std::vector<std::vector<std::string>>{{"а", "б"}}));
}

}  // namespace
}  // namespace korvelin::bankfiles
