/*
 * Writes the XML parts of a spreadsheet as text and hands them to the zip builder. frame() makes
 * the parts that depend only on the sheet names, then xlsx_parts() adds one part per sheet and
 * collects the shared strings on the way, so their part comes last. The parts refer to each other
 * by relationship id, part name, style position and string position, and these have to be changed
 * together. Cell makers only record kind and text; escaping happens when the XML is written.
 */
#include "support/xlsx_builder.hpp"

#include <chrono>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

namespace korvelin::testing {

namespace {

// Works one character at a time, so the ampersand of an entity it has just written is not escaped
// again. Bytes of UTF-8 letters pass through unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Letters count from 1 and have no zero, hence the c - 1 in both places. Column 25 gives Z; column
// 26 starts with c = 27, puts down A, goes on with c = 1 and puts another A before it: AA.
std::string column_name(std::size_t column) {
    std::string out;
    for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
    return out;
}

const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Cells name a style by its position in cellXfs, so the order is fixed by the s attributes written
// in xlsx_parts(); a new style belongs at the end. Number formats a workbook defines itself start
// at id 164, lower ones being built in.
std::string styles_xml() {
    // 0 general, 1 a built-in date, 2 a date and time of its own, 3 money with a thousands mark.
    return fmt::format(
        "{}<styleSheet xmlns=\"{}\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\\ "
        "hh:mm:ss\"/></numFmts><cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/><xf numFmtId=\"4\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>",
        kHead, kMain);
}

// A cell refers to a string by its place in this list, so the order must be kept. The preserve
// mark keeps spaces at the ends of a text.
std::string shared_xml(const std::vector<std::string>& strings) {
    std::string out = fmt::format("{}<sst xmlns=\"{}\" count=\"{}\" uniqueCount=\"{}\">", kHead, kMain, strings.size(), strings.size());
    for (const std::string& s : strings) out += "<si><t xml:space=\"preserve\">" + escaped(s) + "</t></si>";
    return out + "</sst>";
}

// The result is not yet a whole book: it already points to the sheet parts and to
// sharedStrings.xml, which the caller has to add under exactly those names.
std::vector<ZipPart> frame(const std::vector<std::string>& sheet_names) {
    std::string types = fmt::format(
        "{}<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>",
        kHead);
    std::string root = fmt::format(
        "{}<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"{}/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>",
        kHead, kRel);
    std::string workbook = fmt::format("{}<workbook xmlns=\"{}\" xmlns:r=\"{}\"><sheets>", kHead, kMain, kRel);
    std::string rels = fmt::format("{}<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">", kHead);
    // The same number ties a sheet's entry in the workbook to its relationship and to its file
    // name, so both texts grow in one loop.
    for (std::size_t i = 0; i < sheet_names.size(); ++i) {
        workbook += fmt::format("<sheet name=\"{}\" sheetId=\"{}\" r:id=\"rId{}\"/>", escaped(sheet_names[i]), i + 1, i + 1);
        rels += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}/worksheet\" Target=\"worksheets/sheet{}.xml\"/>", i + 1, kRel, i + 1);
    }
    workbook += "</sheets></workbook>";
    const std::size_t n = sheet_names.size();
    // Ids go on after the sheets': with two sheets holding rId1 and rId2, styles get rId3 and
    // shared strings rId4.
    rels += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}/styles\" Target=\"styles.xml\"/>", n + 1, kRel);
    rels += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}/sharedStrings\" Target=\"sharedStrings.xml\"/>", n + 2, kRel);
    rels += "</Relationships>";
    return {{"[Content_Types].xml", types}, {"_rels/.rels", root}, {"xl/workbook.xml", workbook},
            {"xl/_rels/workbook.xml.rels", rels}, {"xl/styles.xml", styles_xml()}};
}

}  // namespace

SheetCell shared_cell(std::string text) { return {SheetCell::Kind::shared, std::move(text), {}}; }
SheetCell inline_cell(std::string text) { return {SheetCell::Kind::inline_text, std::move(text), {}}; }
SheetCell number_cell(std::string value) { return {SheetCell::Kind::number, std::move(value), {}}; }
SheetCell date_cell(std::string serial) { return {SheetCell::Kind::date, std::move(serial), {}}; }
SheetCell date_time_cell(std::string serial) { return {SheetCell::Kind::date_time, std::move(serial), {}}; }
// The value field holds the cached result and the formula has a field of its own, so the arguments
// change places here.
SheetCell formula_cell(std::string formula, std::string cached) {
    return {SheetCell::Kind::formula_number, std::move(cached), std::move(formula)};
}
SheetCell formula_text_cell(std::string formula, std::string cached) {
    return {SheetCell::Kind::formula_text, std::move(cached), std::move(formula)};
}
SheetCell error_cell(std::string code) { return {SheetCell::Kind::error, std::move(code), {}}; }

// Counting from 30 December 1899 makes up for the 29 February 1900 that the 1900 system wrongly
// counts, so serials agree from 1 March 1900 (61) on. 2024-03-01 gives 45352. The text needs
// two-digit months and days, as the parts are cut out at fixed positions.
std::string date_serial(const std::string& iso_day) {
    using namespace std::chrono;
    const int y = std::stoi(iso_day.substr(0, 4));
    const unsigned m = static_cast<unsigned>(std::stoi(iso_day.substr(5, 2)));
    const unsigned d = static_cast<unsigned>(std::stoi(iso_day.substr(8, 2)));
    const auto days = sys_days(year_month_day(year(y), month(m), day(d))) - sys_days(year_month_day(year(1899), month(12), day(30)));
    return std::to_string(days.count());
}

std::vector<ZipPart> xlsx_parts(const std::vector<SheetRows>& sheets) {
    std::vector<std::string> names;
    for (const SheetRows& s : sheets) names.push_back(s.name);
    std::vector<ZipPart> parts = frame(names);
    // Strings and their index are shared by the sheets of the book, so a text used on two sheets
    // is stored once.
    std::vector<std::string> strings;
    std::map<std::string, std::size_t> index;
    for (std::size_t n = 0; n < sheets.size(); ++n) {
        std::string xml = fmt::format("{}<worksheet xmlns=\"{}\"><sheetData>", kHead, kMain);
        for (std::size_t r = 0; r < sheets[n].rows.size(); ++r) {
            xml += fmt::format("<row r=\"{}\">", r + 1);
            for (std::size_t c = 0; c < sheets[n].rows[r].size(); ++c) {
                const SheetCell& cell = sheets[n].rows[r][c];
                const std::string ref = column_name(c) + std::to_string(r + 1);
                switch (cell.kind) {
                    // Nothing is written for an empty cell, but its column still counts: text,
                    // empty, text in the first row gives A1 and C1.
                    case SheetCell::Kind::empty: break;
                    case SheetCell::Kind::shared: {
                        // The size before the push is the place the new string will get. The texts
                        // a, b, a yield 0, 1, 0: the third emplace finds the first entry and adds
                        // nothing.
                        auto [at, added] = index.emplace(cell.value, strings.size());
                        if (added) strings.push_back(cell.value);
                        xml += fmt::format("<c r=\"{}\" t=\"s\"><v>{}</v></c>", ref, at->second);
                        break;
                    }
                    case SheetCell::Kind::inline_text:
                        xml += fmt::format("<c r=\"{}\" t=\"inlineStr\"><is><t>{}</t></is></c>", ref, escaped(cell.value));
                        break;
                    case SheetCell::Kind::number:
                        // The value goes in exactly as given, without escaping or a check that it
                        // is a number, so the test decides what a reader meets here.
                        xml += fmt::format("<c r=\"{}\" s=\"3\"><v>{}</v></c>", ref, cell.value);
                        break;
                    case SheetCell::Kind::date: xml += fmt::format("<c r=\"{}\" s=\"1\"><v>{}</v></c>", ref, cell.value); break;
                    case SheetCell::Kind::date_time:
                        xml += fmt::format("<c r=\"{}\" s=\"2\"><v>{}</v></c>", ref, cell.value);
                        break;
                    case SheetCell::Kind::formula_number:
                        xml += fmt::format("<c r=\"{}\" s=\"3\"><f>{}</f><v>{}</v></c>", ref, escaped(cell.formula), cell.value);
                        break;
                    case SheetCell::Kind::formula_text:
                        // The type str marks the cached result as text standing in the cell
                        // itself, not as a position among the shared strings.
                        xml += fmt::format("<c r=\"{}\" t=\"str\"><f>{}</f><v>{}</v></c>", ref, escaped(cell.formula),
                                           escaped(cell.value));
                        break;
                    case SheetCell::Kind::error: xml += fmt::format("<c r=\"{}\" t=\"e\"><v>{}</v></c>", ref, cell.value); break;
                    case SheetCell::Kind::boolean: xml += fmt::format("<c r=\"{}\" t=\"b\"><v>{}</v></c>", ref, cell.value); break;
                }
            }
            xml += "</row>";
        }
        xml += "</sheetData></worksheet>";
        parts.push_back({fmt::format("xl/worksheets/sheet{}.xml", n + 1), xml});
    }
    // Written even when no cell uses it, because the workbook's relationships name this part.
    parts.push_back({"xl/sharedStrings.xml", shared_xml(strings)});
    return parts;
}

std::string xlsx_bytes(const std::vector<SheetRows>& sheets) { return zip_bytes(xlsx_parts(sheets)); }

// The sheet XML is taken as it is, with no escaping. String positions in it count from 0 in the
// order of the shared argument.
std::vector<ZipPart> xlsx_parts_around(const std::string& sheet_xml, const std::vector<std::string>& shared) {
    std::vector<ZipPart> parts = frame({"Лист1"});
    parts.push_back({"xl/worksheets/sheet1.xml", sheet_xml});
    parts.push_back({"xl/sharedStrings.xml", shared_xml(shared)});
    return parts;
}

}  // namespace korvelin::testing
