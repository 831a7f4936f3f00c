// Spreadsheets read into their table of text cells, and every hostile form refused naming
// the file: a zip that lies or inflates past its bounds, XML with declarations, cells that
// point past their tables, a table that grows past its answer however a string repeats.
#include "bankfiles/xlsx.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/xlsx_builder.hpp"

namespace korvelin::bankfiles {
namespace {

using namespace korvelin::testing;
using ::testing::HasSubstr;

// Builds workbooks in memory, reads them back and compares either the text of the cells or the
// words of the refusal. Well-formed books come from rows of typed cells; for the others a test
// writes the sheet's XML itself, has a book laid around it, and may change single parts before
// zipping. Those parts are reached by index (2 the workbook, 5 the sheet, 6 the shared strings),
// so the tests depend on the order in which the fixture lists them. Where a default bound would
// need a large file, a smaller one is passed in.
std::vector<std::string> row_texts(const TextTable& table, std::size_t row) {
    std::vector<std::string> out;
    for (std::size_t c = 0; c < table.width(row); ++c) out.emplace_back(table.cell(row, c));
    return out;
}

// A book that reads when it should not fails the test twice: here, and again in the caller, since
// an empty string contains none of the expected words. EXPECT is used because ASSERT cannot stand
// in a function that returns a value.
std::string refusal(const std::string& bytes, const XlsxBounds& bounds = {}, std::optional<std::string> sheet = {}) {
    Result<XlsxBook> book = read_xlsx(bytes, sheet, bounds);
    EXPECT_FALSE(book.ok());
    return book.ok() ? std::string() : book.error();
}

TEST(Xlsx, ReadsCachedValuesDatesAndStringsOfEveryKind) {
    SheetRows first{"Операции",
                    {{shared_cell("Дата"), shared_cell("Сумма"), shared_cell("Описание"), shared_cell("Остаток")},
                     {date_cell(date_serial("2024-03-31")), number_cell("-1234.5"), inline_cell("Кафе «Ромашка»"),
                      formula_cell("D3+B2", "8765.5")},
                     {date_time_cell(date_serial("2024-03-31") + ".5"), number_cell("10000"), formula_text_cell("\"Перевод\"", "Перевод"),
                      number_cell("1.0000000000000001E+4")},
                     {},
                     {SheetCell{}, number_cell("0.30000000000000004"), shared_cell("Дата")}}};
    SheetRows second{"Итоги", {{shared_cell("Всего"), number_cell("42")}}};
    const std::string bytes = xlsx_bytes({first, second});

    Result<XlsxBook> book = read_xlsx(bytes, std::nullopt);
    ASSERT_TRUE(book.ok()) << book.error();
    EXPECT_EQ(book->sheets, (std::vector<std::string>{"Операции", "Итоги"}));
    EXPECT_EQ(book->sheet, "Операции");
    const TextTable& t = book->table;
    ASSERT_EQ(t.rows(), 5U);
    EXPECT_EQ(row_texts(t, 0), (std::vector<std::string>{"Дата", "Сумма", "Описание", "Остаток"}));
    // An amount with a fraction is given two decimals, while a whole number such as 10000 in the
    // next row stays without any. The formula cell shows the value stored beside its formula.
    EXPECT_EQ(row_texts(t, 1), (std::vector<std::string>{"31.03.2024", "-1234.50", "Кафе «Ромашка»", "8765.50"}));
    // The fraction of a date serial is the part of the day gone by, so .5 is noon. The tail of
    // 1.0000000000000001E+4 is floating-point noise and disappears.
    EXPECT_EQ(row_texts(t, 2), (std::vector<std::string>{"31.03.2024 12:00:00", "10000", "Перевод", "10000"}));
    // An empty row keeps its place with a width of 0, so the rows after it keep their numbers.
    EXPECT_EQ(t.width(3), 0U);
    // The empty first cell is kept as an empty text; without it the amount would slide into the
    // column of dates.
    EXPECT_EQ(row_texts(t, 4), (std::vector<std::string>{"", "0.30", "Дата"}));

    Result<XlsxBook> named = read_xlsx(bytes, std::string("Итоги"));
    ASSERT_TRUE(named.ok()) << named.error();
    EXPECT_EQ(row_texts(named->table, 0), (std::vector<std::string>{"Всего", "42"}));
    EXPECT_THAT(refusal(bytes, {}, std::string("Нет такого")), HasSubstr("нет листа «Нет такого»"));
}

TEST(Xlsx, RepeatedDateSerialsAreShownByEachCellsOwnStyle) {
    // One serial appears under a date style, a date-time style and as a plain number. A text
    // remembered by the serial alone would come out in the wrong form for some of these cells.
    const std::string day = date_serial("2024-03-31");
    SheetRows sheet{"Лист1",
                    {{date_cell(day), date_cell(day), date_time_cell(day), date_time_cell(day + ".5")},
                     {date_cell(day + ".5"), number_cell(day), date_cell(day), date_cell(date_serial("2024-04-01"))}}};
    Result<XlsxBook> book = read_xlsx(xlsx_bytes({sheet}), std::nullopt);
    ASSERT_TRUE(book.ok()) << book.error();
    EXPECT_EQ(row_texts(book->table, 0),
              (std::vector<std::string>{"31.03.2024", "31.03.2024", "31.03.2024 00:00:00", "31.03.2024 12:00:00"}));
    // A date-only style drops the half day, and the plain number shows the serial itself.
    EXPECT_EQ(row_texts(book->table, 1), (std::vector<std::string>{"31.03.2024", day, "31.03.2024", "01.04.2024"}));
}

TEST(Xlsx, NumberTextIsExactAndRoundsToKopecksOnlyWithinAMillionth) {
    // The number must lie within 0.000001 of a whole kopeck: 12.340001 is exactly that far from
    // 12.34 and passes, and 2.9999999E-2 is 0.000000001 short of 0.03. The twenty-digit account
    // number and the nineteen-digit amount have more digits than a double can hold, so going
    // through one would change them.
    const std::vector<std::pair<std::string, std::string>> read{
        {"0", "0"},          {"-0", "0"},           {"12", "12"},
        {"12.5", "12.50"},   {"-0.01", "-0.01"},    {"82604.01", "82604.01"},
        {"1E+3", "1000"},    {"1.5e2", "150"},      {"2.9999999E-2", "0.03"},
        {"12.340001", "12.34"}, {"12.3399991", "12.34"}, {"1E-20", "0"},
        {"4.0817810099910001E+19", "40817810099910001000"},
        // Amounts already written in kopecks stand as they are; the rest are rewritten.
        {"-79.19", "-79.19"}, {"0.05", "0.05"},       {"123456789012345678.99", "123456789012345678.99"},
        {"12.00", "12"},      {"-0.00", "0"},         {"00.50", "0.50"},
        {"007", "7"},         {"-012.30", "-12.30"},  {"1234567890123456789.5", "1234567890123456789.50"},
        {"+5.25", "5.25"},    {"5.", "5"},            {"-5.1", "-5.10"}};
    for (const auto& [value, text] : read) {
        Result<std::string> got = xlsx_number_text(value);
        ASSERT_TRUE(got.ok()) << value << ": " << got.error();
        EXPECT_EQ(*got, text) << value;
    }
    // 12.345 and 0.005 lie half a kopeck from the nearest, and 12.3400011 is 0.0000011 away, just
    // past the tolerance. 1E+41 is well formed but too large; the rest are not numbers.
    for (const std::string value : {"12.345", "0.005", "12.3400011", "1E+41", "abc", "1.2.3", "", "1e", "--1"})
        EXPECT_FALSE(xlsx_number_text(value).ok()) << value;
}

TEST(Xlsx, RefusesCellsItCannotShowNamingTheCell) {
    const std::string error_book = xlsx_bytes({{"Лист1", {{shared_cell("Сумма")}, {number_cell("1"), error_cell("#DIV/0!")}}}});
    EXPECT_THAT(refusal(error_book), HasSubstr("в ячейке B2 ошибка #DIV/0!"));

    // The nearest kopeck is 92.35, which is 0.0044 away, so the cell is refused rather than
    // rounded without a word.
    const std::string fraction = xlsx_bytes({{"Лист1", {{number_cell("1"), number_cell("92.3456")}}}});
    EXPECT_THAT(refusal(fraction), HasSubstr("ячейка B1: число «92.3456» не сводится к копейкам"));

    // The file has one shared string, so index 0 in A1 is good and index 7 in B1 points past the
    // end.
    const std::string past_table = zip_bytes(xlsx_parts_around(
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>7</v></c></row>"
        "</sheetData></worksheet>",
        {"Дата"}));
    EXPECT_THAT(refusal(past_table), HasSubstr("ячейка B1 ссылается на общую строку 7, а их в файле 1"));

    // The day Excel's 1900 calendar counts but that never was.
    const std::string no_day = xlsx_bytes({{"Лист1", {{date_cell("60")}}}});
    EXPECT_THAT(refusal(no_day), HasSubstr("дата в ячейке A1 вне календаря"));
}

TEST(Xlsx, BoundsRowsColumnsOrderAndCells) {
    const auto sheet = [](const std::string& rows) {
        return zip_bytes(xlsx_parts_around("<worksheet><sheetData>" + rows + "</sheetData></worksheet>"));
    };
    // IW is column 257 (9 * 26 + 23), the first one past the bound.
    EXPECT_THAT(refusal(sheet("<row r=\"1\"><c r=\"IW1\" t=\"inlineStr\"><is><t>x</t></is></c></row>")),
                HasSubstr("больше 256 столбцов"));
    // The row holds no cells: the number it states is enough for a refusal.
    EXPECT_THAT(refusal(sheet("<row r=\"1000001\"></row>")), HasSubstr("больше 1000000 строк"));
    EXPECT_THAT(refusal(sheet("<row r=\"2\"></row><row r=\"1\"></row>")), HasSubstr("не по порядку"));
    EXPECT_THAT(refusal(sheet("<row r=\"1\"><c r=\"B1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>")),
                HasSubstr("не по порядку"));
    const std::string long_text(4097, 'x');
    EXPECT_THAT(refusal(sheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + long_text + "</t></is></c></row>")),
                HasSubstr("больше 4096 знаков"));
    // 4,096 Cyrillic letters are 8,192 bytes and one cell.
    std::string letters;
    for (int i = 0; i < 4096; ++i) letters += "ж";
    // The row states number 3, so two empty rows are put before it. The cell states no place and
    // lands in the first column.
    Result<XlsxBook> fits = read_xlsx(sheet("<row r=\"3\"><c t=\"inlineStr\"><is><t>" + letters + "</t></is></c></row>"),
                                      std::nullopt);
    ASSERT_TRUE(fits.ok()) << fits.error();
    EXPECT_EQ(fits->table.rows(), 3U);
    EXPECT_EQ(fits->table.cell(2, 0), letters);
}

TEST(Xlsx, ATableGrowingPastItsAnswerIsRefusedHoweverOftenAStringRepeats) {
    // One shared string of 4,096 letters in 20,000 cells: 80 MiB of answer from a small file.
    std::string rows;
    // 20,000 cells of 4,096 bytes come to 81,920,000 bytes, over the 67,108,864 of the bound,
    // although the string is stored once.
    for (int r = 1; r <= 2000; ++r) {
        rows += fmt::format("<row r=\"{}\">", r);
        for (int c = 0; c < 10; ++c) rows += "<c t=\"s\"><v>0</v></c>";
        rows += "</row>";
    }
    const std::string bytes =
        zip_bytes(xlsx_parts_around("<worksheet><sheetData>" + rows + "</sheetData></worksheet>", {std::string(4096, 'z')}));
    // Shows that the file itself is small, so a limit on its size could not have caught it.
    EXPECT_LT(bytes.size(), 100'000U);
    EXPECT_THAT(refusal(bytes), HasSubstr("таблица листа больше 64 МиБ"));

    // Empty cells count too: a cell in the last column of every row.
    std::string wide;
    // IV is column 256, the last one allowed, so the column bound stays quiet. Each row writes one
    // cell but is 256 wide: 5,120,000 cells in all, which pass 1 MiB even at one byte each.
    for (int r = 1; r <= 20'000; ++r) wide += fmt::format("<row><c r=\"IV{}\"><v>1</v></c></row>", r);
    XlsxBounds small;
    small.table_bytes = 1 << 20;
    EXPECT_THAT(refusal(zip_bytes(xlsx_parts_around("<worksheet><sheetData>" + wide + "</sheetData></worksheet>")), small),
                HasSubstr("таблица листа больше 1 МиБ"));
}

// The reading child's rows are made as the sheet is read, not from its table: each row is
// the table's row joined, whatever the sheet leaves out (rows, cells before a cell, a row's
// cells altogether), and the answer's bound holds for them as for the table.
TEST(Xlsx, TheAnswersRowsAreTheTablesRowsJoined) {
    const auto sheet = [](const std::string& rows, const std::vector<std::string>& shared = {}) {
        return zip_bytes(xlsx_parts_around("<worksheet><sheetData>" + rows + "</sheetData></worksheet>", shared));
    };
    // The first book leaves out rows 1 and 4, has a row without cells, starts row 2 at column B
    // and ends with a row and cell that state no place. The second has no rows at all, and the
    // third is made by the builder.
    const std::string books[] = {
        sheet("<row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"D2\" t=\"inlineStr\"><is><t>x</t></is></c></row>"
              "<row r=\"3\"></row><row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t></t></is></c>"
              "<c r=\"C5\" t=\"s\"><v>1</v></c><c r=\"D5\"/></row><row><c><v>-0.5</v></c></row>",
              {"Дата", "Перевод"}),
        sheet(""),
        xlsx_bytes({SheetRows{"Лист", {{shared_cell("Дата"), shared_cell("Сумма")}, {}, {SheetCell{}, number_cell("10")}}}}),
    };
    for (const std::string& bytes : books) {
        // The same bytes go through both ways of reading. The table from read_xlsx is the measure
        // for the rows of xlsx_table.
        Result<XlsxBook> book = read_xlsx(bytes, std::nullopt);
        ASSERT_TRUE(book.ok()) << book.error();
        Result<Table> table = xlsx_table(bytes, std::nullopt);
        ASSERT_TRUE(table.ok()) << table.error();
        // The counts must agree before the loop, which uses one index for both tables.
        ASSERT_EQ(table->rows.size(), book->table.rows());
        for (std::size_t r = 0; r < table->rows.size(); ++r) {
            const std::vector<std::string> cells = row_texts(book->table, r);
            std::string joined;
            for (std::size_t c = 0; c < cells.size(); ++c) joined += (c > 0 ? std::string(1, kCellSeparator) : std::string()) + cells[c];
            EXPECT_EQ(table->rows[r], joined) << r;
        }
    }
    Result<Table> first = xlsx_table(books[0], std::nullopt);
    ASSERT_TRUE(first.ok()) << first.error();
    const char s = kCellSeparator;
    // Row 2 shows how gaps are kept: A and C are empty, so it is separator, 1, separator,
    // separator, x. In row 5 the empty D5 still adds its separator at the end. The last row, with
    // no number of its own, becomes row 6.
    EXPECT_EQ(first->rows, (std::vector<std::string>{"", std::string() + s + "1" + s + s + "x", "", "",
                                                     std::string() + s + s + "Перевод" + s, "-0.50"}));

    std::string rows;
    for (int r = 1; r <= 2000; ++r) {
        rows += fmt::format("<row r=\"{}\">", r);
        for (int c = 0; c < 10; ++c) rows += "<c t=\"s\"><v>0</v></c>";
        rows += "</row>";
    }
    // The rows are the same 81,920,000 bytes as in the test above, now read the other way, so the
    // bound has to hold there too.
    const Result<Table> bomb = xlsx_table(sheet(rows, {std::string(4096, 'z')}), std::nullopt);
    ASSERT_FALSE(bomb.ok());
    EXPECT_THAT(bomb.error(), HasSubstr("таблица листа больше 64 МиБ"));
}

TEST(Xlsx, AZipThatInflatesPastItsBoundsOrLiesIsRefused) {
    // A sheet of 600 MB of blanks, deflated to well under a megabyte.
    const std::string head = "<worksheet><sheetData>";
    const std::string tail = "</sheetData></worksheet>";
    const std::string blanks(1 << 20, ' ');
    const std::size_t count = 600;
    std::vector<ZipPart> bomb = xlsx_parts_around("");
    // The part is deflated piece by piece, so the full text is never held in memory. Its stated
    // size, 22 + 600 * 1,048,576 + 24 = 629,145,646, still fits 32 bits, and size and checksum are
    // true, which leaves the ratio as the reason for the refusal.
    bomb[5] = predeflated_part("xl/worksheets/sheet1.xml", deflated_repeat(head, blanks, count, tail),
                               static_cast<std::uint32_t>(head.size() + count * blanks.size() + tail.size()),
                               repeat_crc(head, blanks, count, tail));
    const std::string bomb_bytes = zip_bytes(bomb);
    // Under 2 MiB for more than 600 MiB of text means a ratio of at least 300, well over the 200
    // allowed.
    EXPECT_LT(bomb_bytes.size(), 2U << 20);
    EXPECT_THAT(refusal(bomb_bytes), HasSubstr("сжата больше чем в 200 раз"));

    // Within the ratio but past an entry's size, and past all entries' size together.
    std::string varied;
    std::uint32_t seed = 12345;
    // The top bit of a simple generator picks a blank or a line break, about one bit of content
    // per byte. Deflate can shrink that roughly eightfold, far from 200 times, so the size bounds
    // are what is met. The fixed seed gives the same text on each run.
    for (int i = 0; i < 300'000; ++i) {
        seed = seed * 1664525U + 1013904223U;
        varied += (seed >> 31) != 0 ? ' ' : '\n';
    }
    const std::string sheet_xml = head + varied + tail;
    XlsxBounds bounds;
    // The sheet is 300,046 bytes long and this bound is 262,144, so the entry alone is too large.
    bounds.zip.entry_bytes = 256 * 1024;
    EXPECT_THAT(refusal(zip_bytes(xlsx_parts_around(sheet_xml)), bounds), HasSubstr("больше 256 КиБ"));
    bounds.zip.entry_bytes = 1 << 20;
    // The entry now fits its own bound of 1 MiB, but is 46 bytes over the bound on all parts
    // together.
    bounds.zip.total_bytes = 300'000;
    EXPECT_THAT(refusal(zip_bytes(xlsx_parts_around(sheet_xml)), bounds), HasSubstr("части архива вместе больше"));

    // Sizes and sums the directory states falsely.
    const std::string honest = "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData></worksheet>";
    std::vector<ZipPart> smaller = xlsx_parts_around(honest);
    // The sheet inflates to more than the 10 bytes stated, so output must stop at the stated size
    // instead of running on.
    smaller[5].stated_size = 10;
    EXPECT_THAT(refusal(zip_bytes(smaller)), HasSubstr("повреждена"));
    std::vector<ZipPart> larger = xlsx_parts_around(honest);
    // About 4 GB is claimed for less than a hundred bytes of XML. The refusal says that the size
    // is wrong, not that a bound was passed.
    larger[5].stated_size = 4'000'000'000U;
    EXPECT_THAT(refusal(zip_bytes(larger)), HasSubstr("её размер не тот"));
    std::vector<ZipPart> sum = xlsx_parts_around(honest);
    // Data and size stay true here, so the checksum is all that can give the change away.
    sum[5].stated_crc = 12345;
    EXPECT_THAT(refusal(zip_bytes(sum)), HasSubstr("контрольная сумма не сходится"));
    std::vector<ZipPart> stored = xlsx_parts_around(honest);
    // A stored part is not packed, so its two sizes have to be equal. Reading the million bytes
    // stated would run past the data.
    stored[5].deflate = false;
    stored[5].stated_size = 1'000'000;
    EXPECT_THAT(refusal(zip_bytes(stored)), HasSubstr("повреждена"));

    // 20,000 entries.
    std::vector<ZipPart> many = xlsx_parts_around(honest);
    // The added parts are empty, so no size bound is touched and their number alone is refused.
    for (int i = 0; i < 20'000; ++i) many.push_back({fmt::format("xl/media/p{}.bin", i), "", false});
    EXPECT_THAT(refusal(zip_bytes(many)), HasSubstr("больше 10000 частей"));

    // The first four bytes are a zip's magic, but no directory of entries follows them.
    EXPECT_THAT(refusal("PK\x03\x04 not a zip at all"), HasSubstr("не архив zip"));
    // This is a sound zip, refused because it holds no workbook.
    EXPECT_THAT(refusal(zip_bytes({{"a.txt", "hello"}})), HasSubstr("нет книги"));
}

TEST(Xlsx, XmlWithADtdEntitiesOrExternalReferencesIsRefusedInAnyPart) {
    // Expanded, lol3 would be 6 * 6 = 36 copies of three letters, too little for any size bound.
    // The refusal therefore rests on the declaration itself.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><worksheet><sheetData><row><c t=\"inlineStr\"><is><t>"
        "&lol3;</t></is></c></row></sheetData></worksheet>";
    EXPECT_THAT(refusal(zip_bytes(xlsx_parts_around(bomb))), HasSubstr("DTD"));

    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><sst><si><t>&x;</t></si></sst>";
    std::vector<ZipPart> parts = xlsx_parts_around("<worksheet><sheetData/></worksheet>");
    // The sheet is in order and the declaration sits in the shared strings, so parts other than
    // the sheet are held to the same rule.
    parts[6].data = external;
    EXPECT_THAT(refusal(zip_bytes(parts)), HasSubstr("DTD"));

    // An entity used but never declared is an error, not a lookup.
    std::vector<ZipPart> undeclared = xlsx_parts_around("<worksheet><sheetData><row><c><v>&x;</v></c></row></sheetData></worksheet>");
    EXPECT_THAT(refusal(zip_bytes(undeclared)), HasSubstr("XML повреждён"));

    std::vector<ZipPart> workbook = xlsx_parts_around("<worksheet/>");
    // This DOCTYPE declares no entities and merely points outside, which is enough to refuse it.
    workbook[2].data = "<!DOCTYPE workbook SYSTEM \"http://example.invalid/x.dtd\"><workbook/>";
    EXPECT_THAT(refusal(zip_bytes(workbook)), HasSubstr("DTD"));
}

TEST(Xlsx, ReadsTheSheetsAndDatesOtherWritersGive) {
    // Prefixed names, a 1904 calendar, a date styled by a format of its own, an ISO date cell.
    std::vector<ZipPart> parts = xlsx_parts_around(
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData><x:row>"
        "<x:c s=\"1\"><x:v>0</x:v></x:c><x:c t=\"d\"><x:v>2024-02-29T10:15:00</x:v></x:c><x:c t=\"b\"><x:v>1</x:v></x:c>"
        "</x:row></x:sheetData></x:worksheet>");
    std::string& workbook = parts[2].data;
    // 8 is the length of "<sheets>", which the new text puts back after the calendar setting. The
    // string is held by reference, so the edit lands in the part that is zipped below.
    workbook.replace(workbook.find("<sheets>"), 8, "<workbookPr date1904=\"1\"/><sheets>");
    Result<XlsxBook> book = read_xlsx(zip_bytes(parts), std::nullopt);
    ASSERT_TRUE(book.ok()) << book.error();
    // Serial 0 is the first day of the 1904 calendar. The ISO cell states its date in full and
    // does not depend on the calendar, and the boolean 1 is shown as the Russian word for true.
    EXPECT_EQ(row_texts(book->table, 0), (std::vector<std::string>{"01.01.1904", "29.02.2024 10:15:00", "ИСТИНА"}));
}

}  // namespace
}  // namespace korvelin::bankfiles
