/*
 * Turns a bank file's bytes into a table whose rows are single strings, their cells joined by
 * kCellSeparator; cells_of cuts such a row back into cells. read_table hands spreadsheets and OFX
 * to their own readers, and decodes other files to text before splitting them as 1C lines or as
 * CSV. Both splitters first measure every line, then build rows within the limits on rows and cell
 * length. Control characters are refused on the way, which keeps a separator in the text from
 * being taken for a cell's edge.
 */
#include "bankfiles/table.hpp"

#include "bankfiles/ofx.hpp"
#include "bankfiles/xlsx.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace korvelin::bankfiles {
namespace {

constexpr std::string_view kExchangeMagic = "1CClientBankExchange";
constexpr std::array<char, 4> kDelimiters = {';', ',', '\t', '|'};

// Bytes of the form 10xxxxxx continue a UTF-8 character, so counting the other bytes counts
// characters: a Cyrillic letter takes two bytes and counts once.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A control character other than a tab has no place in a cell (the separator of cells
// among them); a line's end only inside quotes.
bool refused_in_cell(char c) {
    // Plain char may be signed; without the cast, bytes of non-ASCII letters could be negative and
    // pass for control characters.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && c != '\t' && c != '\n' && c != '\r') || b == 0x7F;
}

// The delimiter found in the first lines: the one of the four met most often outside quotes.
char guess_delimiter(std::string_view text) {
    std::array<std::size_t, kDelimiters.size()> seen{};
    bool quoted = false;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size() && lines < 100; ++i) {
        const char c = text[i];
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n') ++lines;
        for (std::size_t d = 0; d < kDelimiters.size(); ++d)
            if (c == kDelimiters[d]) ++seen[d];
    }
    // Only a strictly greater count wins, so a tie goes to the delimiter listed earlier, and a
    // text with none of them gets ';'.
    std::size_t best = 0;
    for (std::size_t d = 1; d < kDelimiters.size(); ++d)
        if (seen[d] > seen[best]) best = d;
    return kDelimiters[best];
}

// Builds rows cell by cell within the bounds.
class RowBuilder {
public:
    explicit RowBuilder(std::vector<std::string>& rows) : rows_(rows) {}

    Status add_char(char c) { return add_run(std::string_view(&c, 1)); }
    // Characters of one cell with nothing between them to read: checked one by one,
    // kept at once.
    Status add_run(std::string_view run) {
        for (const char c : run) {
            if (refused_in_cell(c)) return fail(::fmt::format("управляющий символ в строке {}", rows_.size() + 1));
            // The count runs on over all the runs of one cell, since quotes may split it into
            // several; it is reset when the cell or row ends.
            if (!is_continuation(c) && ++cell_chars_ > kMaxCellChars)
                return fail(::fmt::format("в строке {} ячейка длиннее {} знаков", rows_.size() + 1, kMaxCellChars));
        }
        row_.append(run);
        return {};
    }
    // Closes a cell that has another after it. The last cell is counted by end_row and gets no
    // separator, so "a;b" holds one separator and counts as two cells, and "a;" is also two, the
    // second empty.
    Status end_cell() {
        KRV_CHECK(count_cell());
        row_.push_back(kCellSeparator);
        cell_chars_ = 0;
        return {};
    }
    // A blank line still becomes a row, an empty string with no cells counted, so the rows after
    // it keep their place.
    Status end_row(bool empty) {
        if (rows_.size() >= kMaxRows) return fail(::fmt::format("больше {} строк", kMaxRows));
        if (!empty) KRV_CHECK(count_cell());
        // A copy of its own size; the builder's room is kept for the next row.
        rows_.emplace_back(row_);
        row_.clear();
        cells_ = 0;
        cell_chars_ = 0;
        return {};
    }
    std::size_t row_number() const { return rows_.size() + 1; }

private:
    Status count_cell() {
        if (++cells_ > kMaxColumns)
            return fail(::fmt::format("в строке {} больше {} столбцов", rows_.size() + 1, kMaxColumns));
        return {};
    }

    std::vector<std::string>& rows_;
    std::string row_;
    std::size_t cells_ = 0;
    std::size_t cell_chars_ = 0;
};

// Every line of the text within its bound, before a cell of it is read; how many there are.
Result<std::size_t> lines_within(std::string_view text) {
    // The loop steps the number once more after the last line, hence the minus one at the return:
    // "a\nb" leaves 3 and gives 2, an empty text gives 0. A final line end adds no line.
    std::size_t line = 1;
    for (std::size_t at = 0; at < text.size(); ++line) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        // Quotes are not looked at here, so a line end inside a quoted cell also starts a new line
        // for this bound. The shift turns bytes into MiB for the message.
        if (end - at > kMaxLineBytes) return fail(::fmt::format("строка {} длиннее {} МиБ", line, kMaxLineBytes >> 20));
        at = end;
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    return line - 1;
}

// Where the run of characters from `i` that `special` does not stop ends.
template <class Special>
std::size_t run_end(std::string_view text, std::size_t i, Special special) {
    while (i < text.size() && !special(text[i])) ++i;
    return i;
}

// Walks the text with two flags: `quoted` makes delimiters and line ends plain characters, and
// `row_empty` tells a blank line from a row with cells. Rows are appended as they end, so a
// refusal leaves the earlier ones in `rows`.
Status split_csv(std::string_view text, char delimiter, std::vector<std::string>& rows) {
    KRV_TRY(const std::size_t lines, lines_within(text));
    // A row for each line at the most (a quoted cell may hold several), within the bound.
    rows.reserve(std::min(lines, kMaxRows));
    RowBuilder row(rows);
    bool quoted = false;
    bool row_empty = true;
    const auto quote = [](char c) { return c == '"'; };
    const auto special = [delimiter](char c) { return c == '"' || c == delimiter || c == '\r' || c == '\n'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one quote character: "a""b" in the file gives a"b.
            // This must be tested before the closing quote.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                KRV_CHECK(row.add_char('"'));
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                const std::size_t end = run_end(text, i, quote);
                KRV_CHECK(row.add_run(text.substr(i, end - i)));
                // The loop's own step moves on to `end`. The run holds at least the current
                // character, so the index never goes back.
                i = end - 1;
            }
            continue;
        }
        // A quote opens quoting even in the middle of a cell, and text after the closing one joins
        // the same cell.
        if (c == '"') {
            quoted = true;
            row_empty = false;
        } else if (c == delimiter) {
            KRV_CHECK(row.end_cell());
            row_empty = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The '\r' of a "\r\n" pair is dropped and the '\n' ends the row, so the pair makes
            // one row; a lone '\r' ends a row itself.
            continue;
        } else if (c == '\n' || c == '\r') {
            KRV_CHECK(row.end_row(row_empty));
            row_empty = true;
        } else {
            const std::size_t end = run_end(text, i, special);
            KRV_CHECK(row.add_run(text.substr(i, end - i)));
            i = end - 1;
            row_empty = false;
        }
    }
    if (quoted) return fail(::fmt::format("в строке {} не закрыта кавычка", row.row_number()));
    // Adds a last line that has no line end; after a final line end the flag is true and no extra
    // row appears.
    if (!row_empty) KRV_CHECK(row.end_row(false));
    return {};
}

// A 1C line: its key and, after the first '=', its value; a line without one is its key alone.
Status split_exchange(std::string_view text, std::vector<std::string>& rows) {
    KRV_TRY(const std::size_t lines, lines_within(text));
    rows.reserve(std::min(lines, kMaxRows));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (rows.size() >= kMaxRows) return fail(::fmt::format("больше {} строк", kMaxRows));
        // Key and value are checked before they are joined, so the separator put in below is the
        // only one in the row.
        for (const char c : line)
            if (refused_in_cell(c) || c == '\t') {
                if (c == '\t') continue;
                return fail(::fmt::format("управляющий символ в строке {}", rows.size() + 1));
            }
        const std::size_t equals = line.find('=');
        // Without '=' the position is npos and the whole line is taken. "A=1=2" gives the key "A"
        // and the value "1=2"; "A=" gives a key and an empty value.
        std::string row(line.substr(0, equals));
        if (equals != std::string_view::npos) {
            const std::string_view value = line.substr(equals + 1);
            std::size_t chars = 0;
            for (const char c : value)
                if (!is_continuation(c)) ++chars;
            if (chars > kMaxCellChars)
                return fail(::fmt::format("в строке {} значение длиннее {} знаков", rows.size() + 1, kMaxCellChars));
            row.push_back(kCellSeparator);
            row.append(value);
        }
        rows.push_back(std::move(row));
        at = end;
        if (at < text.size() && text[at] == '\r') ++at;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    return {};
}

}  // namespace

std::string_view kind_name(FileKind kind) {
    switch (kind) {
        case FileKind::csv: return "csv";
        case FileKind::exchange: return "1c";
        case FileKind::xlsx: return "xlsx";
        case FileKind::ofx: return "ofx";
    }
    return "csv";
}

std::optional<FileKind> kind_named(std::string_view name) {
    // Searching through kind_name keeps the two functions inverse to each other; a new kind must
    // be added to this list as well, or its name will not be found.
    for (const FileKind kind : {FileKind::csv, FileKind::exchange, FileKind::xlsx, FileKind::ofx})
        if (kind_name(kind) == name) return kind;
    return std::nullopt;
}

bool reads_otherwise(const TableRequest& request, const Table& table) {
    if (table.kind == FileKind::xlsx) return request.sheet && *request.sheet != table.sheet;
    // An empty optional never equals a value, so a request that leaves the delimiter open answers
    // true here, while one that leaves a spreadsheet's sheet open answers false above.
    return request.encoding != table.encoding || request.delimiter != table.delimiter;
}

std::string hex_word(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // The cast keeps the index within 0 to 15 for bytes past 0x7F. The high half goes first:
        // "J" is 0x4A and becomes "4a".
        out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(kDigits[static_cast<unsigned char>(c) & 0xF]);
    }
    return out;
}

// Undoes hex_word and takes only what it writes: an odd length, a capital letter or any other
// character gives nothing. "4a" is 4 * 16 + 10 = 74, the letter "J".
std::optional<std::string> from_hex_word(std::string_view word) {
    if (word.size() % 2 != 0) return std::nullopt;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < word.size(); i += 2) {
        const int high = digit(word[i]);
        const int low = digit(word[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
    }
    return out;
}

// 1C and OFX files name their own fields; the columns of a CSV or a sheet need a profile to say
// what they mean.
bool needs_profile(FileKind kind) { return kind == FileKind::csv || kind == FileKind::xlsx; }

std::vector<std::string_view> cells_of(std::string_view row) {
    std::vector<std::string_view> cells;
    cells_of(row, cells);
    return cells;
}

// The cells are views into `row`, which must outlive them. The vector is cleared, not replaced, so
// a caller going through many rows can reuse its room.
void cells_of(std::string_view row, std::vector<std::string_view>& cells) {
    cells.clear();
    // Without this an empty row would give one empty cell instead of none.
    if (row.empty()) return;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = row.find(kCellSeparator, at);
        cells.push_back(row.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
}

bool is_exchange_file(std::string_view bytes) {
    // The UTF-8 byte order mark may stand before the magic. The magic is ASCII, so it can be
    // compared before the encoding is known.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return bytes.starts_with(kExchangeMagic);
}

Result<Table> read_table(std::string_view bytes, const TableRequest& request, const std::function<void()>& bytes_read) {
    if (is_xlsx_file(bytes)) return xlsx_table(bytes, request.sheet);
    if (is_ofx_file(bytes)) return ofx_table(bytes);
    Table table;
    table.kind = is_exchange_file(bytes) ? FileKind::exchange : FileKind::csv;
    // An encoding asked for is used as it is; detection, and its refusal, come only when none was
    // named.
    if (request.encoding) {
        table.encoding = *request.encoding;
    } else {
        const std::optional<Encoding> found = detect(bytes);
        if (!found) return fail(std::string(kUnknownEncoding));
        table.encoding = *found;
    }
    KRV_TRY(const std::string text, decode(bytes, table.encoding));
    // The decoded text is a copy of its own and `bytes` is not read after this point, so the
    // caller may let them go. Spreadsheets and OFX files return earlier, without this call.
    if (bytes_read) bytes_read();
    if (table.kind == FileKind::exchange) {
        KRV_CHECK(split_exchange(text, table.rows));
        return table;
    }
    // The delimiter used is kept in the table, where reads_otherwise compares it with a later
    // request.
    table.delimiter = request.delimiter.value_or(guess_delimiter(text));
    KRV_CHECK(split_csv(text, table.delimiter, table.rows));
    return table;
}

std::string file_refusal(const std::filesystem::path& path, std::string_view reason) {
    // Only the last part of the path is named, so messages do not show its directories.
    return ::fmt::format("{}: {}", path.filename().string(), reason);
}

Result<Table> read_table_in_process(const TableFile& file) {
    Result<Table> table = read_table(file.bytes, file.request);
    // read_table sees bytes alone, so the file's name is put before its refusal here.
    if (!table) return fail(file_refusal(file.path, table.error()));
    return table;
}

}  // namespace korvelin::bankfiles
