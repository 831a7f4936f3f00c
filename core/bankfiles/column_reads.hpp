#pragma once
// A table column's cells as one way of reading them gave them, row by row: kept beside a
// file's table so that a mapping which reads the column the same way again (the screen
// changing another column's role) parses none of its cells. Only cells read without a
// refusal are kept; a refusal is parsed again, so that its words come as they came.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"

namespace korvelin::bankfiles {

// What a column is read as: days, amounts, or texts (whether the rules for a file's text
// take each cell as it is).
enum class ColumnAs : std::uint8_t { days, amounts, texts };

// Everything that decides what a column's cell parses to: the column, what it is read
// as, the day format or the amount's decimal mark and currency, and whether the table is
// a spreadsheet's (whose cells also read in the sheet's own form).
struct ColumnRead {
    std::uint32_t column = 0;
    ColumnAs as = ColumnAs::amounts;
    std::string format;    // a day's layout
    char mark = ',';       // an amount's decimal mark
    std::string currency;  // an amount's currency, the only one a mark beside it may name
    bool sheet = false;

    bool operator==(const ColumnRead&) const = default;
};

// How one row's cell stands in a parsed column: a text column's cell is read when it is
// taken as it is.
enum class CellRead : std::uint8_t { unread, read, read_with_time };

struct ParsedColumn {
    ColumnRead read;
    std::vector<CellRead> cells;  // by row of the table
    std::vector<Day> days;        // a day column's
    std::vector<Decimal> amounts;  // an amount column's
};

// A new parsed column of `rows` rows, none read yet.
std::shared_ptr<ParsedColumn> new_parsed_column(ColumnRead read, std::size_t rows);

// The memory a parsed column holds, near enough for the kept files' bound.
std::size_t held_by(const ParsedColumn& column);

// The parsed columns a mapping may take from earlier ones on the same table, and those it
// parsed itself, for the caller to keep.
struct ColumnReads {
    std::vector<std::shared_ptr<const ParsedColumn>> kept;
    std::vector<std::shared_ptr<ParsedColumn>> made;
};

}  // namespace korvelin::bankfiles
