/*
 * Makes a parsed column with a mark for each row and a value list only for days or amounts, and
 * counts a column's bytes by capacity, unused room included.
 */
#include "bankfiles/column_reads.hpp"

namespace korvelin::bankfiles {

std::shared_ptr<ParsedColumn> new_parsed_column(ColumnRead read, std::size_t rows) {
    auto column = std::make_shared<ParsedColumn>();
    // Taken before the next line moves from `read`.
    const ColumnAs as = read.as;
    column->read = std::move(read);
    column->cells.assign(rows, CellRead::unread);
    if (as == ColumnAs::days) column->days.resize(rows);
    if (as == ColumnAs::amounts) column->amounts.resize(rows);
    return column;
}

std::size_t held_by(const ParsedColumn& column) {
    return sizeof(column) + column.read.format.capacity() + column.read.currency.capacity() +
           column.cells.capacity() * sizeof(CellRead) + column.days.capacity() * sizeof(Day) +
           column.amounts.capacity() * sizeof(Decimal);
}

}  // namespace korvelin::bankfiles
