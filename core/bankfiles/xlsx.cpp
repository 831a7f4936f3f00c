/*
 * Reads one sheet of an XLSX workbook, a zip archive of XML parts, into text cells. The way to the
 * sheet goes by relationships: the archive's root names the workbook, and the workbook's own
 * relationships name the sheet, the styles and the shared strings. Styles and shared strings are
 * read before the sheet, because its cells refer to both by index. The sheet is then fed in blocks
 * through an XML stream to SheetReader, which gathers a cell between its opening and closing tags,
 * turns its value into text and hands it to SheetCells. Refusals travel back as failed Results,
 * with the cell's place added where one is known.
 */
#include "bankfiles/xlsx.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>

#include <fmt/format.h>

#include "bankfiles/xml_stream.hpp"
#include "base/day.hpp"

namespace korvelin::bankfiles {

namespace {

// How a cell's style shows a number.
enum class Shown { number, date, date_time, time };

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A part's path from a relationship's target, relative to the folder of the part that
// names it; ".." steps up, a leading "/" starts at the archive's root.
std::string resolve_part(std::string_view folder, std::string_view target) {
    // `folder` must be empty or end with a slash, as folder_of gives it. Folder "xl/worksheets/"
    // and target "../styles.xml" join to "xl/worksheets/../styles.xml", which comes out as
    // "xl/styles.xml".
    std::string joined = target.starts_with('/') ? std::string(target.substr(1)) : std::string(folder) + std::string(target);
    std::vector<std::string> parts;
    std::size_t at = 0;
    // `at` may equal the size after a trailing slash; that yields an empty part, which is dropped.
    // The last part sets `at` one past the size and ends the loop.
    while (at <= joined.size()) {
        const std::size_t slash = std::min(joined.find('/', at), joined.size());
        const std::string part = joined.substr(at, slash - at);
        if (part == "..") {
            // A ".." with nothing left to step out of is ignored, so a target can't climb above
            // the archive's root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
    return out;
}

// Keeps the closing slash so that a name can be appended directly: "xl/workbook.xml" gives "xl/",
// and a path with no slash gives an empty folder.
std::string folder_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

struct Relationship {
    std::string type;
    // Already resolved to a path in the archive, so it can be passed to the zip as it is.
    std::string target;
};

// The relationships of `part` by id; none when it has no relationships part.
Result<std::map<std::string, Relationship>> read_relationships(ZipArchive& zip, std::string_view part) {
    const std::string folder = folder_of(part);
    // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels"; for the empty part it is
    // "_rels/.rels", where the archive's root relationships lie.
    const std::string rels = folder + "_rels/" + std::string(part.substr(folder.size())) + ".rels";
    std::map<std::string, Relationship> out;
    if (!zip.has(rels)) return out;
    Result<std::string> text = zip.read_whole(rels);
    if (!text) return std::move(text).take_error();
    Result<void> parsed = parse_xml(*text, XmlEvents{
        .start = [&](std::string_view name, XmlAttributes a) -> Result<void> {
            if (name != "Relationship") return {};
            const char* id = xml_attribute(a, "Id");
            const char* type = xml_attribute(a, "Type");
            const char* target = xml_attribute(a, "Target");
            const char* mode = xml_attribute(a, "TargetMode");
            // An incomplete relationship is passed over, and so is an external one below, whose
            // target lies outside the archive. Neither refuses the file: a part that is really
            // needed is found missing later, by the caller.
            if (id == nullptr || type == nullptr || target == nullptr) return {};
            if (mode != nullptr && std::string_view(mode) == "External") return {};
            if (out.size() >= 100'000) return fail("связей частей слишком много");
            // emplace keeps the first relationship of a repeated id; later ones change nothing.
            out.emplace(id, Relationship{type, resolve_part(folder, target)});
            return {};
        }});
    if (!parsed) return std::move(parsed).take_error();
    return out;
}

// Compares just the end of the type, since the leading namespace differs between the transitional
// and strict forms of the format. The map runs in order of id, so among several matches the lowest
// id wins, not the first in the file. The fallback is returned unchecked: callers still have to
// ask whether the archive has that part.
std::string by_type(const std::map<std::string, Relationship>& rels, std::string_view type_end, std::string fallback) {
    for (const auto& [id, rel] : rels)
        if (ends_with(rel.type, type_end)) return rel.target;
    return fallback;
}

struct SheetEntry {
    std::string name;
    // The id to look up in the workbook's relationships, which lead on to the sheet's part.
    std::string relationship;
};

struct Workbook {
    std::vector<SheetEntry> sheets;
    // Which day serials count from: false for the 1900 system, which a workbook without the
    // attribute uses, true for 1904.
    bool date1904 = false;
};

Result<Workbook> read_workbook(ZipArchive& zip, const std::string& part) {
    Result<std::string> text = zip.read_whole(part);
    if (!text) return std::move(text).take_error();
    Workbook book;
    Result<void> parsed = parse_xml(*text, XmlEvents{
        .start = [&](std::string_view name, XmlAttributes a) -> Result<void> {
            if (name == "workbookPr") {
                const char* d = xml_attribute(a, "date1904");
                book.date1904 = d != nullptr && (std::string_view(d) == "1" || std::string_view(d) == "true");
            } else if (name == "sheet") {
                const char* sheet_name = xml_attribute(a, "name");
                const char* id = xml_attribute(a, "id");
                if (sheet_name == nullptr || id == nullptr) return fail("в книге лист без имени");
                if (book.sheets.size() >= 10'000) return fail("в книге слишком много листов");
                book.sheets.push_back({sheet_name, id});
            }
            return {};
        }});
    if (!parsed) return std::move(parsed).take_error();
    return book;
}

// Whether a number format shows a date, a time or both: its first section's letters outside
// quotes, escapes and brackets (an elapsed [h], [m] or [s] is a time).
Shown shown_by_format(std::string_view code) {
    // With no ";" the end is npos, and substr then keeps the whole code.
    const std::size_t end = code.find(';');
    code = code.substr(0, end);
    bool date = false, time = false, month = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The character after a backslash is literal, after "_" a width and after "*" a fill.
            // It is skipped so that a "d" or "h" there isn't taken for a day or an hour.
            ++i;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && std::string_view("hHmMsS").find(inside[0]) != std::string_view::npos) time = true;
            i = close;
        } else if (c == 'y' || c == 'd') {
            date = true;
        } else if (c == 'e' && (i + 1 >= code.size() || (code[i + 1] != '+' && code[i + 1] != '-'))) {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        } else if (c == 'm') {
            // Month or minutes can't be told yet, because an hour or second may come later in the
            // code, so this waits until the loop is done.
            month = true;
        } else if (c == 'g' && code.substr(i).size() >= 7) {
            // "General": a word, not letters of a date.
            std::string word;
            for (char w : code.substr(i, 7)) word += static_cast<char>(std::tolower(static_cast<unsigned char>(w)));
            // Six more here and one by the loop pass over the whole word. Otherwise its "e" would
            // make "General" a date.
            if (word == "general") i += 6;
        }
    }
    // Beside an hour or a second the "m" counts as minutes: "mm:ss" stays a time, while "mmm"
    // alone is a date. "dd.mm.yyyy hh:mm" is a date by its "d" and "y" and a time by its "h", so
    // it gives date_time.
    if (month && !time) date = true;
    if (date) return time ? Shown::date_time : Shown::date;
    return time ? Shown::time : Shown::number;
}

// Built-in formats are known by their id, without a code in the file. This is asked after the
// file's own formats, which may redefine an id. An id outside the ranges, the -1 of a missing
// attribute included, shows a plain number.
Shown shown_by_builtin(long id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return Shown::date;
    if (id == 22) return Shown::date_time;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return Shown::time;
    return Shown::number;
}

// An attribute's whole number; -1 when it is missing or not one.
long number_value(const char* v) {
    if (v == nullptr) return -1;
    long out = -1;
    const std::string_view s(v);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be consumed, so "12a", an empty text and a number too large for a long
    // give -1 as well.
    return ec == std::errc() && end == s.data() + s.size() ? out : -1;
}

long number_attribute(XmlAttributes a, std::string_view name) { return number_value(xml_attribute(a, name)); }

// How each cell style (its index in cellXfs) shows a number.
Result<std::vector<Shown>> read_styles(ZipArchive& zip, const std::string& part, std::size_t most) {
    std::vector<Shown> out;
    // Without a styles part the list is empty, and cell_text then takes each cell without a type
    // as a plain number.
    if (part.empty() || !zip.has(part)) return out;
    Result<std::string> text = zip.read_whole(part);
    if (!text) return std::move(text).take_error();
    std::map<long, Shown> formats;
    // Other lists in the styles part, cellStyleXfs among them, hold xf elements too. Counting
    // those would shift the indexes that the sheet's cells use.
    bool in_cell_xfs = false;
    Result<void> parsed = parse_xml(*text, XmlEvents{
        .start = [&](std::string_view name, XmlAttributes a) -> Result<void> {
            if (name == "numFmt") {
                const char* code = xml_attribute(a, "formatCode");
                const long id = number_attribute(a, "numFmtId");
                if (code != nullptr && id >= 0) {
                    if (formats.size() >= most) return fail("в файле слишком много форматов");
                    formats[id] = shown_by_format(code);
                }
            } else if (name == "cellXfs") {
                in_cell_xfs = true;
            } else if (name == "xf" && in_cell_xfs) {
                if (out.size() >= most) return fail("в файле слишком много стилей");
                const long id = number_attribute(a, "numFmtId");
                const auto custom = formats.find(id);
                // Each xf in cellXfs adds one entry, even without a usable format id, so that
                // positions match the cells' s attribute. The format is looked up at once, so
                // numFmt elements have to come earlier in the part, as the format orders them.
                out.push_back(custom != formats.end() ? custom->second : shown_by_builtin(id));
            }
            return {};
        },
        .end = [&](std::string_view name) -> Result<void> {
            if (name == "cellXfs") in_cell_xfs = false;
            return {};
        }});
    if (!parsed) return std::move(parsed).take_error();
    return out;
}

// The shared strings, their text one after another and each one's end.
struct SharedStrings {
    std::string text;
    std::vector<std::uint32_t> ends;

    // `i` must be below ends.size(); cell_text checks the index from the file before it calls
    // this.
    std::string_view at(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(begin, ends[i] - begin);
    }
};

Result<SharedStrings> read_shared_strings(ZipArchive& zip, const std::string& part, const XlsxBounds& bounds) {
    SharedStrings out;
    // A workbook without shared strings gives an empty list. That is no refusal in itself: a cell
    // pointing into it is refused later, by its index.
    if (part.empty() || !zip.has(part)) return out;
    // Text counts inside <t> of an <si>, not inside a phonetic run (<rPh>).
    int in_string = 0, in_text = 0, in_phonetic = 0;
    XmlStream stream(XmlEvents{
        .start = [&](std::string_view name, XmlAttributes) -> Result<void> {
            if (name == "si") {
                // `ends` grows when a string closes, so at this point it holds the number of
                // strings finished before this one.
                if (out.ends.size() >= bounds.shared_strings)
                    return fail(fmt::format("общих строк больше {}", bounds.shared_strings));
                ++in_string;
            } else if (name == "t") {
                ++in_text;
            } else if (name == "rPh") {
                ++in_phonetic;
            }
            return {};
        },
        .end = [&](std::string_view name) -> Result<void> {
            if (name == "si") {
                --in_string;
                // Pushed even for a string with no text: its end then equals the previous one and
                // it reads as empty, while later strings keep their indexes.
                out.ends.push_back(static_cast<std::uint32_t>(out.text.size()));
            } else if (name == "t") {
                --in_text;
            } else if (name == "rPh") {
                --in_phonetic;
            }
            return {};
        },
        .text = [&](std::string_view text) -> Result<void> {
            if (in_string <= 0 || in_text <= 0 || in_phonetic > 0) return {};
            if (out.text.size() + text.size() > bounds.table_bytes)
                return fail(fmt::format("общие строки длиннее {}", size_text(bounds.table_bytes)));
            // A string with mixed formatting has several <t> pieces, and a piece may itself arrive
            // in parts; appending joins them into one text.
            out.text.append(text);
            return {};
        }});
    Result<void> read = zip.read(part, [&](std::string_view block) { return stream.feed(block, false); });
    if (!read) return std::move(read).take_error();
    // The empty last feed tells the parser that the document is over. Without it a part cut off in
    // the middle would not be noticed here.
    Result<void> done = stream.feed({}, true);
    if (!done) return std::move(done).take_error();
    return out;
}

// Letters count from A = 1 with no zero digit, hence the minus one at each step. Column 0 gives
// "A", 25 gives "Z"; for 26, c is 27, which writes "A", leaves 1 and writes another, "AA".
std::string column_letters(std::size_t column) {
    std::string out;
    for (std::size_t c = column + 1; c > 0; c = (c - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
    return out;
}

// A cell reference's column and row (both 0-based); none when it is not a reference.
struct CellPlace {
    std::size_t column = 0;
    std::size_t row = 0;
};
std::optional<CellPlace> parse_reference(std::string_view ref) {
    CellPlace out;
    std::size_t i = 0, column = 0;
    // Takes at most four capital letters, which keeps the column number small. A fifth letter, a
    // small letter or a "$" is left for the row's number to fail on. "AB12" gives 1 * 26 + 2 = 28,
    // column 27 from zero, and row 11 from zero.
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) {
        column = column * 26 + static_cast<std::size_t>(ref[i] - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size()) return std::nullopt;
    std::size_t row = 0;
    const auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), row);
    // Row numbers start at 1; a zero let through would wrap round when one is subtracted below.
    if (ec != std::errc() || end != ref.data() + ref.size() || row == 0) return std::nullopt;
    out.column = column - 1;
    out.row = row - 1;
    return out;
}

// Counts the bytes that begin a character: UTF-8 continuation bytes have the form 10xxxxxx and are
// passed over, so a Cyrillic letter of two bytes counts once.
std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Expects seconds within one day, as serial_text leaves them: 45296 gives "12:34:56".
std::string clock_text(long long seconds) {
    return fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// "ДД.ММ.ГГГГ" of a day of a four-digit year, as day::dotted writes it, without formatting
// a text for every cell.
void append_dotted(std::string& out, Day day) {
    const unsigned d = static_cast<unsigned>(day.day());
    const unsigned m = static_cast<unsigned>(day.month());
    const int y = static_cast<int>(day.year());
    const char text[10] = {static_cast<char>('0' + d / 10),        static_cast<char>('0' + d % 10),
                           '.',
                           static_cast<char>('0' + m / 10),        static_cast<char>('0' + m % 10),
                           '.',
                           static_cast<char>('0' + y / 1000),      static_cast<char>('0' + y / 100 % 10),
                           static_cast<char>('0' + y / 10 % 10),   static_cast<char>('0' + y % 10)};
    // The array has no closing zero, so its length is passed explicitly.
    out.append(text, sizeof text);
}

// A date serial as the day and time it shows, appended to `out`; false when it is no day of
// our calendar.
bool serial_text(std::string_view value, Shown shown, bool date1904, std::string& out) {
    double serial = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), serial);
    // The range is checked before the conversion to whole days, which is undefined for a value
    // that doesn't fit. The upper limit is the day after 31.12.9999 in the 1900 system, whose
    // serial is 2958465.
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(serial) || serial < 0 ||
        serial > 2'958'466.0)
        return false;
    long long days = static_cast<long long>(std::floor(serial));
    // The fraction is the part of the day gone by: 45292.5 is day 45292 and 43200 seconds, that is
    // 01.01.2024 12:00:00.
    long long seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    // Rounding can reach a full day: a fraction of 0.999999 is 86399.91 seconds, which rounds to
    // 86400. It becomes midnight of the next day instead of "24:00:00".
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // A time shows the clock alone and drops whole days, so 1.5 gives "12:00:00". It returns
    // before the calendar checks, since serials below 1 have no date in the 1900 system.
    if (shown == Shown::time) {
        out += clock_text(seconds);
        return true;
    }
    Day day;
    if (date1904) {
        day = day::add_days(day::from_ymd(1904, 1, 1), days);
    } else {
        // The 1900 system counts a 29 February 1900 that never was: serial 60.
        if (days == 0 || days == 60) return false;
        // Two starting days step over the missing date: 59 counts from 31.12.1899 to 28.02.1900,
        // and 61 counts from 30.12.1899 to 01.03.1900.
        day = days < 60 ? day::add_days(day::from_ymd(1899, 12, 31), days) : day::add_days(day::from_ymd(1899, 12, 30), days);
    }
    // Tested before writing, because append_dotted writes four year digits and checks nothing
    // itself.
    if (!day.ok() || static_cast<int>(day.year()) > day::kLastYear) return false;
    append_dotted(out, day);
    if (shown == Shown::date_time) out += " " + clock_text(seconds);
    return true;
}

// An ISO date cell (t="d"): "YYYY-MM-DD", a time after "T" kept when it is not midnight.
std::optional<std::string> iso_date_text(std::string_view value) {
    // A value shorter than ten characters goes to the parser as it is, since substr just stops at
    // the end.
    Result<Day> day = day::parse_in_years(value.substr(0, 10), DayForm::Iso);
    if (!day) return std::nullopt;
    if (value.size() <= 10) return day::dotted(*day);
    // After the date a "T" and eight characters of clock are required. What follows them, such as
    // a fraction of a second, is left out: "2024-01-31T08:30:00.000" gives "31.01.2024 08:30:00".
    if (value[10] != 'T' || value.size() < 19) return std::nullopt;
    const std::string clock(value.substr(11, 8));
    if (clock.size() != 8 || clock[2] != ':' || clock[5] != ':') return std::nullopt;
    if (clock == "00:00:00") return day::dotted(*day);
    return day::dotted(*day) + " " + clock;
}

// A cell's kind, its t attribute; none is a number.
enum class CellKind { shared, formula_text, inline_text, boolean, error, iso_date, number, unknown };

CellKind cell_kind(std::string_view t) {
    if (t == "n") return CellKind::number;
    if (t == "s") return CellKind::shared;
    if (t == "str") return CellKind::formula_text;
    if (t == "inlineStr") return CellKind::inline_text;
    if (t == "b") return CellKind::boolean;
    if (t == "e") return CellKind::error;
    if (t == "d") return CellKind::iso_date;
    return CellKind::unknown;
}

// Declared ahead because SheetReader uses it; the definition follows further down.
Result<void> append_number_text(std::string_view value, std::string& out);

// The cells read: a TextTable, or given `rows`, each row's cells joined as the reading
// child's answer carries them (bankfiles/table.hpp), so that no table is copied into rows.
// Either counts the same bytes against the table's bound.
struct SheetCells {
    TextTable table = {};
    // Not owned: the vector must outlive the reading. Null chooses `table` instead.
    std::vector<std::string>* rows = nullptr;
    // The open row's cells joined, its room kept from row to row.
    std::string row = {};
    std::size_t row_cells = 0;
    // Bytes of cell text without the separators, to match what TextTable counts.
    std::size_t text = 0;
    std::size_t cells = 0;

    std::size_t count() const { return rows != nullptr ? rows->size() : table.rows(); }
    // The same sum as TextTable::answer_bytes: 30 bytes of text in 5 cells and 2 rows count as 30
    // + 4 * 7 = 58, whichever store is used.
    std::size_t answer_bytes() const { return rows != nullptr ? text + 4 * (cells + rows->size()) : table.answer_bytes(); }

    void add_cell(std::string_view cell) {
        if (rows == nullptr) return table.add_cell(cell);
        // Cells are counted because an empty `row` doesn't mean a first cell: a row of an empty
        // cell and "a" must become the separator and then "a", or "a" would move to the first
        // column.
        if (row_cells++ > 0) row.push_back(kCellSeparator);
        row.append(cell);
        text += cell.size();
        ++cells;
    }

    void end_row() {
        if (rows == nullptr) return table.end_row();
        // Copied, not moved, so that `row` keeps its buffer for the next row.
        rows->emplace_back(row);
        row.clear();
        row_cells = 0;
    }
};

// A sheet read as it streams: rows and cells in order, each cell's text once it closes.
struct SheetReader {
    // These three are references to the caller's objects, which must outlive the reader. read_book
    // fills the first four fields by position, so their order matters.
    const XlsxBounds& bounds;
    const SharedStrings& shared;
    const std::vector<Shown>& styles;
    bool date1904 = false;
    SheetCells table = {};

    bool in_row = false;
    std::size_t row = 0;          // the open row's index
    // Columns before this one are already written. A later cell may leave a gap but may not go
    // back.
    std::size_t next_column = 0;  // the next cell's column in the open row
    // The open cell.
    bool in_cell = false;
    std::size_t column = 0;
    CellKind kind = CellKind::number;
    std::string type = {};  // the t attribute of a cell of no kind we know
    long style = 0;
    std::string value = {};
    std::string inline_text = {};
    // A cell's text made from its value (a day, a number), its room kept from cell to cell.
    std::string made = {};
    // The last date cell's value and text: a statement's rows run day after day, so the
    // next date is most often the same one.
    std::string dated_value = {};
    // Number means that nothing is remembered yet: cell_text consults the remembered date just for
    // the other ways of showing.
    Shown dated_shown = Shown::number;
    std::string dated_text = {};
    int in_value = 0, in_inline = 0, in_text = 0, in_phonetic = 0;

    // The cell's address for messages, as a spreadsheet shows it: column 2 and row 4 from zero
    // give "C5".
    std::string place() const { return column_letters(column) + std::to_string(row + 1); }

    Result<void> start(std::string_view name, XmlAttributes a) {
        if (name == "row") return open_row(a);
        if (name == "c") return open_cell(a);
        if (!in_cell) return {};
        // A formula's own element is not among these names, so its text is passed over and the
        // result stored in <v> is what gets read.
        if (name == "v") ++in_value;
        else if (name == "is") ++in_inline;
        else if (name == "t") ++in_text;
        else if (name == "rPh") ++in_phonetic;
        return {};
    }

    Result<void> end(std::string_view name) {
        if (name == "row") {
            // The row enters the table here, not when it opens, so while a row is open
            // table.count() equals its index.
            if (in_row) table.end_row();
            in_row = false;
            return {};
        }
        if (name == "c") return close_cell();
        if (!in_cell) return {};
        if (name == "v") --in_value;
        else if (name == "is") --in_inline;
        else if (name == "t") --in_text;
        else if (name == "rPh") --in_phonetic;
        return {};
    }

    Result<void> text(std::string_view text) {
        if (!in_cell) return {};
        std::string* into = nullptr;
        if (in_value > 0) into = &value;
        else if (in_inline > 0 && in_text > 0 && in_phonetic == 0) into = &inline_text;
        if (into == nullptr) return {};
        // Four bytes a character at most: anything longer is refused when the cell closes.
        if (into->size() + text.size() > 4 * bounds.cell_characters + 4)
            return fail(fmt::format("в ячейке {} больше {} знаков", place(), bounds.cell_characters));
        // Text may come in several calls, since the sheet is fed in blocks that can split a value.
        // It is therefore collected and read when the cell closes.
        into->append(text);
        return {};
    }

    Result<void> open_row(XmlAttributes a) {
        // A row without a number follows the last one written.
        std::size_t index = table.count();
        if (const char* r = xml_attribute(a, "r")) {
            std::size_t number = 0;
            const std::string_view s(r);
            const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), number);
            if (ec != std::errc() || end != s.data() + s.size() || number == 0)
                return fail(fmt::format("номер строки листа «{}» не читается", s));
            // Checked before the loop that fills in missing rows, so that a huge number in the
            // file is refused at once.
            if (number > bounds.rows) return fail(fmt::format("в листе больше {} строк", bounds.rows));
            // A number already written, repeated or going back, is refused: finished rows are not
            // reopened.
            if (number - 1 < table.count()) return fail(fmt::format("строка {} листа идёт не по порядку", number));
            index = number - 1;
        }
        if (index >= bounds.rows) return fail(fmt::format("в листе больше {} строк", bounds.rows));
        // The rows the sheet leaves out are empty.
        while (table.count() < index) {
            Result<void> room = make_room(0, 1);
            if (!room) return room;
            table.end_row();
        }
        // The open row's own four bytes are checked now, because end_row checks nothing.
        Result<void> room = make_room(0, 1);
        if (!room) return room;
        in_row = true;
        row = index;
        next_column = 0;
        return {};
    }

    Result<void> open_cell(XmlAttributes a) {
        if (!in_row) return fail("ячейка листа вне строки");
        // A cell without an address stands right after the previous one, or in the first column.
        column = next_column;
        // The attributes in one pass: a sheet has millions of cells.
        const char* r = nullptr;
        const char* t = nullptr;
        const char* s = nullptr;
        // Names and values alternate and a null ends them, hence the step of two.
        for (std::size_t i = 0; a[i] != nullptr; i += 2) {
            const std::string_view name = xml_local_name(a[i]);
            if (name == "r") r = a[i + 1];
            else if (name == "t") t = a[i + 1];
            else if (name == "s") s = a[i + 1];
        }
        if (r != nullptr) {
            const std::optional<CellPlace> at = parse_reference(r);
            if (!at) return fail(fmt::format("адрес ячейки «{}» не читается", r));
            if (at->row != row) return fail(fmt::format("ячейка {} стоит в строке {}", r, row + 1));
            // Catches a repeated column as well as one going back. close_cell relies on this: its
            // subtraction of next_column from column would otherwise wrap.
            if (at->column < next_column) return fail(fmt::format("ячейка {} идёт не по порядку", r));
            column = at->column;
        }
        if (column >= bounds.columns) return fail(fmt::format("в строке {} листа больше {} столбцов", row + 1, bounds.columns));
        kind = t == nullptr ? CellKind::number : cell_kind(t);
        // Kept for the message given when the cell closes, as the closing tag brings no
        // attributes.
        if (kind == CellKind::unknown) type = t;
        // A missing or unreadable style becomes 0, the first style.
        style = std::max(0L, number_value(s));
        // The buffers and counters are shared from cell to cell, so what the previous cell left is
        // cleared before text arrives.
        value.clear();
        inline_text.clear();
        in_value = in_inline = in_text = in_phonetic = 0;
        in_cell = true;
        return {};
    }

    // The open cell's text: a view of the shared strings, of its value or of `made`.
    Result<std::string_view> cell_text() {
        // The view returned lasts until the reader moves on to another cell; close_cell copies its
        // text into the table before that.
        switch (kind) {
            case CellKind::shared: {
                if (value.empty()) return std::string_view();
                std::size_t index = 0;
                const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
                if (ec != std::errc() || end != value.data() + value.size())
                    return fail(fmt::format("ячейка {}: номер общей строки «{}» не читается", place(), value));
                // The index comes from the file and must be tested here, since SharedStrings::at
                // reads without a check.
                if (index >= shared.ends.size())
                    return fail(fmt::format("ячейка {} ссылается на общую строку {}, а их в файле {}", place(), index,
                                            shared.ends.size()));
                return shared.at(index);
            }
            case CellKind::formula_text: return std::string_view(value);
            case CellKind::inline_text: return std::string_view(inline_text);
            case CellKind::boolean: return std::string_view(value == "1" ? "ИСТИНА" : "ЛОЖЬ");
            // An error value such as #N/A refuses the sheet instead of entering the table as text.
            case CellKind::error: return fail(fmt::format("в ячейке {} ошибка {}", place(), value));
            case CellKind::iso_date: {
                const std::optional<std::string> date = iso_date_text(value);
                if (!date) return fail(fmt::format("дата в ячейке {} не читается: {}", place(), value));
                made = *date;
                return std::string_view(made);
            }
            case CellKind::unknown: return fail(fmt::format("ячейка {} неизвестного вида «{}»", place(), type));
            case CellKind::number: break;
        }
        // A cell may carry a style and no value, as a formatted blank does; it reads as empty
        // text, not as an unreadable number.
        if (value.empty()) return std::string_view();
        made.clear();
        // A style beyond the list falls back to a plain number.
        const Shown shown = static_cast<std::size_t>(style) < styles.size() ? styles[static_cast<std::size_t>(style)] : Shown::number;
        if (shown != Shown::number) {
            // The way of showing must match too: 45292.5 is "01.01.2024" as a date but "01.01.2024
            // 12:00:00" with a time.
            if (shown == dated_shown && value == dated_value) return std::string_view(dated_text);
            if (!serial_text(value, shown, date1904, made))
                return fail(fmt::format("дата в ячейке {} вне календаря: {}", place(), value));
            // Remembered after a successful conversion, so a refused value is not reused. The text
            // is copied, because `made` is cleared for the next number.
            dated_value = value;
            dated_shown = shown;
            dated_text = made;
            return std::string_view(made);
        }
        Result<void> number = append_number_text(value, made);
        if (!number) return fail(fmt::format("ячейка {}: {}", place(), number.error()));
        return std::string_view(made);
    }

    // Room in the table's answer for `bytes` more text and `cells` more cells.
    Result<void> make_room(std::size_t bytes, std::size_t cells) {
        // An empty row is asked for as one cell with no bytes, since a row and a cell cost the
        // same four bytes.
        if (table.answer_bytes() + bytes + 4 * cells > bounds.table_bytes)
            return fail(fmt::format("таблица листа больше {}", size_text(bounds.table_bytes)));
        return {};
    }

    Result<void> close_cell() {
        if (!in_cell) return {};
        in_cell = false;
        Result<std::string_view> text = cell_text();
        if (!text) return std::move(text).take_error();
        // A text has no more characters than bytes: most cells need no count.
        if (text->size() > bounds.cell_characters && characters(*text) > bounds.cell_characters)
            return fail(fmt::format("в ячейке {} больше {} знаков", place(), bounds.cell_characters));
        // Counts the cell together with the gap before it: at column 5 with next_column 2 it asks
        // for 4 cells, three empty ones and the cell itself.
        Result<void> room = make_room(text->size(), column - next_column + 1);
        if (!room) return room;
        // Skipped columns get empty cells to keep later ones in their place. Columns after the
        // row's last cell are not filled, so rows may differ in width.
        for (; next_column < column; ++next_column) table.add_cell({});
        table.add_cell(*text);
        next_column = column + 1;
        return {};
    }
};

}  // namespace

namespace {

// Whether a number's text is already written as append_number_text writes it: an optional
// minus, a whole part with no leading zero and no more than 18 digits, and either no
// fraction or two digits of kopecks that are not both zero; a minus needs kopecks or a
// whole part that is not zero. Most amounts in a statement are, and are taken as they stand.
bool written_as_kopecks(std::string_view value) {
    // "1250.40", "1250" and "-0.50" pass. "1250.4", "1250.00", "007" and "-0" don't, and go the
    // long way to be rewritten. Both ways must agree on the form, or equal amounts would get
    // different texts.
    std::string_view s = value;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    std::size_t whole = 0;
    while (whole < s.size() && s[whole] >= '0' && s[whole] <= '9') ++whole;
    if (whole == 0 || whole > 18 || (whole > 1 && s[0] == '0')) return false;
    const bool zero = whole == 1 && s[0] == '0';
    if (whole == s.size()) return !(negative && zero);
    if (s.size() != whole + 3 || s[whole] != '.') return false;
    const char tens = s[whole + 1];
    const char ones = s[whole + 2];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
    return tens != '0' || ones != '0';
}

// Works on the decimal digits, not through a double, so no binary rounding comes in. "1250.4" has
// the digits 12504 with the point after 4; two places past the point make 125040 kopecks, written
// "1250.40". On a refusal `out` is left as it was.
Result<void> append_number_text(std::string_view value, std::string& out) {
    if (written_as_kopecks(value)) {
        out.append(value);
        return {};
    }
    // The value's digits and where its point falls: sign, digits, point, exponent.
    std::string_view s = value;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    std::array<char, 64> digits{};
    long count = 0;
    long point = -1;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            if (count >= static_cast<long>(digits.size())) return fail(fmt::format("число «{}» слишком длинное", value));
            digits[static_cast<std::size_t>(count++)] = s[i];
        } else if (s[i] == '.' && point < 0) {
            // Remembered as a count of digits before it. A second point ends the loop and is
            // refused below, as it is no exponent.
            point = count;
        } else {
            break;
        }
    }
    if (count == 0) return fail(fmt::format("число «{}» не читается", value));
    if (point < 0) point = count;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return fail(fmt::format("число «{}» не читается", value));
        long exponent = 0;
        std::string_view e = s.substr(i + 1);
        // std::from_chars takes a minus but not a plus, so the plus of "1.5E+3" is removed first.
        if (!e.empty() && e[0] == '+') e.remove_prefix(1);
        const auto [end, ec] = std::from_chars(e.data(), e.data() + e.size(), exponent);
        if (e.empty() || ec != std::errc() || end != e.data() + e.size() || exponent > 40 || exponent < -40)
            return fail(fmt::format("число «{}» вне пределов", value));
        // The exponent just moves the point: "1.25E3" has the digits 125 and the point goes from 1
        // to 4, where digit_at supplies the missing zero for 1250.
        point += exponent;
    }
    // Whole part, then the fraction's digits (zeros where the text has none).
    auto digit_at = [&](long k) -> int {  // k-th digit after the start, in the value's scale
        return k >= 0 && k < count ? digits[static_cast<std::size_t>(k)] - '0' : 0;
    };
    __int128 kopecks = 0;
    long whole_digits = 0;
    // Starts before the first digit when the point is negative. "5E-2" has point -1, so the loop
    // reads a zero at -1 and the 5 at 0, giving 5 kopecks, "0.05".
    for (long k = std::min(0L, point); k < point + 2; ++k) {
        if (k < point && digit_at(k) == 0 && kopecks == 0) continue;
        // Leading zeros don't count, as the line above skips them. Thirty whole digits and two of
        // kopecks fit in 128 bits with room to spare.
        if (k < point && ++whole_digits > 30) return fail(fmt::format("число «{}» вне пределов", value));
        kopecks = kopecks * 10 + digit_at(k);
    }
    // What lies past the kopecks: up to a millionth is let go, within a millionth of the next
    // kopeck rounds up, anything else is refused.
    int tail = 0;
    // The third to sixth decimals. In "0.30000000000000004" they are 0000 and the rest is dropped,
    // giving "0.30"; in "12.345" they are 5000, which is refused.
    for (long k = point + 2; k < point + 6; ++k) tail = tail * 10 + digit_at(k);
    // Whether a nonzero digit follows the sixth decimal. It matters for a tail of 1: "12.340001"
    // is taken as 12.34, while "12.3400015" is more than a millionth off and refused.
    bool beyond = false;
    for (long k = std::max(point + 6, 0L); k < count; ++k) beyond = beyond || digit_at(k) != 0;
    if (tail == 9999) {
        // Works on the total, so a carry runs into the whole part by itself: "9.999999" is 999
        // kopecks, becomes 1000 and is written "10".
        ++kopecks;
    } else if (!(tail == 0 || (tail == 1 && !beyond))) {
        return fail(fmt::format("число «{}» не сводится к копейкам", value));
    }
    // Written from its end: the kopecks when there are any, the whole part, the sign.
    std::array<char, 48> text{};
    std::size_t at = text.size();
    const int cents = static_cast<int>(kopecks % 100);
    if (cents != 0) {
        text[--at] = static_cast<char>('0' + cents % 10);
        text[--at] = static_cast<char>('0' + cents / 10);
        text[--at] = '.';
    }
    __int128 whole = kopecks / 100;
    // The loop below writes no digit for zero, so 5 kopecks would otherwise come out as ".05".
    if (whole == 0) text[--at] = '0';
    for (; whole > 0; whole /= 10) text[--at] = static_cast<char>('0' + static_cast<int>(whole % 10));
    // A negative amount that came down to zero is written "0", without a minus.
    if (negative && kopecks != 0) text[--at] = '-';
    out.append(text.data() + at, text.size() - at);
    return {};
}

}  // namespace

// The conversion used for sheet cells, offered on its own; its refusal names the value but no
// cell.
Result<std::string> xlsx_number_text(std::string_view value) {
    std::string text;
    Result<void> made = append_number_text(value, text);
    if (!made) return std::move(made).take_error();
    return text;
}

// Tests the signature that opens a zip entry, so other zip archives pass too; read_book refuses
// those in which it finds no workbook.
bool is_xlsx_file(std::string_view bytes) { return bytes.starts_with(std::string_view("PK\x03\x04", 4)); }

namespace {

// The book; given `rows`, the sheet's cells go there as the answer's rows, not into its table.
Result<XlsxBook> read_book(std::string_view bytes, const std::optional<std::string>& sheet, const XlsxBounds& bounds,
                           std::vector<std::string>* rows) {
    Result<ZipArchive> opened = open_zip(bytes, bounds.zip);
    if (!opened) return std::move(opened).take_error();
    ZipArchive& zip = *opened;

    Result<std::map<std::string, Relationship>> root = read_relationships(zip, "");
    if (!root) return std::move(root).take_error();
    // The usual path serves as a fallback when the root relationships name no workbook; whether
    // the part exists is asked next.
    const std::string workbook_part = by_type(*root, "/officeDocument", "xl/workbook.xml");
    if (!zip.has(workbook_part)) return fail("это не книга XLSX: в архиве нет книги");
    Result<Workbook> workbook = read_workbook(zip, workbook_part);
    if (!workbook) return std::move(workbook).take_error();
    Result<std::map<std::string, Relationship>> rels = read_relationships(zip, workbook_part);
    if (!rels) return std::move(rels).take_error();
    const std::string folder = folder_of(workbook_part);

    XlsxBook book;
    for (const SheetEntry& s : workbook->sheets) book.sheets.push_back(s.name);
    if (workbook->sheets.empty()) return fail("в книге нет листов");
    // Without a requested name the first sheet in the workbook's order is read. A requested name
    // has to match exactly, and its absence is a refusal, not a return to the first.
    const SheetEntry* chosen = &workbook->sheets.front();
    if (sheet) {
        chosen = nullptr;
        for (const SheetEntry& s : workbook->sheets)
            if (s.name == *sheet) chosen = &s;
        if (chosen == nullptr) return fail(fmt::format("в книге нет листа «{}»", *sheet));
    }
    const auto sheet_rel = rels->find(chosen->relationship);
    // Both links can break: the sheet's id may have no relationship, or its target may be absent
    // from the archive.
    if (sheet_rel == rels->end() || !zip.has(sheet_rel->second.target))
        return fail(fmt::format("лист «{}» не найден в архиве", chosen->name));
    book.sheet = chosen->name;

    Result<std::vector<Shown>> styles = read_styles(zip, by_type(*rels, "/styles", folder + "styles.xml"), bounds.styles);
    if (!styles) return std::move(styles).take_error();
    Result<SharedStrings> shared = read_shared_strings(zip, by_type(*rels, "/sharedStrings", folder + "sharedStrings.xml"), bounds);
    if (!shared) return std::move(shared).take_error();

    // The reader refers to `shared` and `styles`, both locals here that live until the streaming
    // is over.
    SheetReader reader{bounds, *shared, *styles, workbook->date1904};
    reader.table.rows = rows;
    XmlStream stream(XmlEvents{
        .start = [&](std::string_view n, XmlAttributes a) { return reader.start(n, a); },
        .end = [&](std::string_view n) { return reader.end(n); },
        .text = [&](std::string_view t) { return reader.text(t); }});
    Result<void> read = zip.read(sheet_rel->second.target, [&](std::string_view block) { return stream.feed(block, false); });
    // The document is closed just when the reading went well, so that an earlier refusal isn't
    // replaced by one about an unfinished document.
    if (read) read = stream.feed({}, true);
    if (!read) return std::move(read).take_error();
    // Stays empty when `rows` was given, as the cells went there.
    book.table = std::move(reader.table.table);
    return book;
}

}  // namespace

Result<XlsxBook> read_xlsx(std::string_view bytes, const std::optional<std::string>& sheet, const XlsxBounds& bounds) {
    return read_book(bytes, sheet, bounds, nullptr);
}

Result<Table> xlsx_table(std::string_view bytes, const std::optional<std::string>& sheet) {
    Table table;
    table.kind = FileKind::xlsx;
    // Cells go straight into the table's rows under the default bounds. If reading fails midway,
    // the rows gathered so far are dropped with the local table.
    KRV_TRY(XlsxBook book, read_book(bytes, sheet, XlsxBounds{}, &table.rows));
    table.sheets = std::move(book.sheets);
    table.sheet = std::move(book.sheet);
    return table;
}

}  // namespace korvelin::bankfiles
