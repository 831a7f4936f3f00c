#pragma once
// Spreadsheets (XLSX) made by the tests: the parts a spreadsheet program writes, each cell
// of the kind it asks for, zipped by the zip builder (where a test may swap or add a part).
#include <string>
#include <vector>

#include "support/zip_builder.hpp"

namespace korvelin::testing {

struct SheetCell {
    enum class Kind { empty, shared, inline_text, number, date, date_time, formula_number, formula_text, error, boolean };
    Kind kind = Kind::empty;
    // The shown text, the number's or date serial's value, the error's code.
    std::string value;
    std::string formula;
};

SheetCell shared_cell(std::string text);
SheetCell inline_cell(std::string text);
SheetCell number_cell(std::string value);
// A date serial styled as a date (dd.mm.yyyy), or as a date with a time.
SheetCell date_cell(std::string serial);
SheetCell date_time_cell(std::string serial);
// A formula with the value cached when it was last computed.
SheetCell formula_cell(std::string formula, std::string cached_number);
SheetCell formula_text_cell(std::string formula, std::string cached_text);
SheetCell error_cell(std::string code);

struct SheetRows {
    std::string name;
    std::vector<std::vector<SheetCell>> rows;
};

// The date serial of a day, "YYYY-MM-DD", in the 1900 system.
std::string date_serial(const std::string& iso_day);

// The parts of a book of these sheets; the sheets' part names are xl/worksheets/sheetN.xml.
std::vector<ZipPart> xlsx_parts(const std::vector<SheetRows>& sheets);
std::string xlsx_bytes(const std::vector<SheetRows>& sheets);

// A book's parts around a sheet part the test writes itself (and its shared strings).
std::vector<ZipPart> xlsx_parts_around(const std::string& sheet_xml, const std::vector<std::string>& shared = {});

}  // namespace korvelin::testing
