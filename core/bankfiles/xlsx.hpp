#pragma once
// Spreadsheets (XLSX) read as a table of text cells, from the file's bytes in memory: the
// cells' cached values only (a formula is never evaluated), shared, inline and formula
// strings as their text, a cell styled as a date as «ДД.ММ.ГГГГ» or «ДД.ММ.ГГГГ ЧЧ:ММ:СС»
// (a time alone «ЧЧ:ММ:СС»), a number as its exact text rounded to kopecks, refused when
// that rounding would move it by more than a millionth. Everything the file holds is
// bounded: the zip's entries and sizes (bankfiles/zip_archive.hpp), the XML's declarations
// (bankfiles/xml_stream.hpp), the rows, columns and cells, and the table's bytes however
// often a shared string repeats.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bankfiles/table.hpp"
#include "bankfiles/text_table.hpp"
#include "bankfiles/zip_archive.hpp"
#include "base/result.hpp"

namespace korvelin::bankfiles {

struct XlsxBounds {
    ZipBounds zip;
    std::size_t rows = 1'000'000;
    std::size_t columns = 256;
    // Characters of one cell.
    std::size_t cell_characters = 4096;
    // The table's bytes as an answer carries them (TextTable::answer_bytes), and the text of
    // the shared strings, which an honest file's cells show at least once.
    std::size_t table_bytes = std::size_t{64} << 20;
    std::size_t shared_strings = 16'000'000;
    std::size_t styles = 100'000;
};

struct XlsxBook {
    // Every sheet's name, in the workbook's order.
    std::vector<std::string> sheets;
    // The sheet read and its cells, 0-based rows as the sheet numbers them less one.
    std::string sheet;
    TextTable table;
};

// Whether the bytes are a zip archive, as every spreadsheet is.
bool is_xlsx_file(std::string_view bytes);

// Reads the sheet named `sheet`, the first when none is named. Every refusal is Russian,
// naming the cell where one is at fault but never the file: the caller names it.
Result<XlsxBook> read_xlsx(std::string_view bytes, const std::optional<std::string>& sheet, const XlsxBounds& bounds = {});

// The sheet as a file's table (bankfiles/table.hpp), its cells as read_xlsx reads them.
Result<Table> xlsx_table(std::string_view bytes, const std::optional<std::string>& sheet);

// The cell's text of a number cell's value: exact, rounded to kopecks only within a
// millionth of them; whole numbers without a fraction. Exposed for tests.
Result<std::string> xlsx_number_text(std::string_view value);

}  // namespace korvelin::bankfiles
