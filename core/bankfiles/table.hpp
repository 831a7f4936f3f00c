#pragma once
// A bank file's text as the reading child answers it: a CSV file as its table of text
// cells, a 1C exchange file as its lines split into key and value. The reading is bounded
// by construction, whatever the file claims; mapping the cells to operations is the
// program's (bankfiles/csv_statement.*, bankfiles/exchange.*).
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bankfiles/encoding.hpp"
#include "base/result.hpp"

namespace korvelin::bankfiles {

// The bounds of one file's table.
inline constexpr std::size_t kMaxRows = 1'000'000;
inline constexpr std::size_t kMaxColumns = 256;
inline constexpr std::size_t kMaxCellChars = 4096;
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// The cells of a row are kept joined by this character, which no cell may hold: a row
// then costs one string however many cells it has.
inline constexpr char kCellSeparator = '\x1F';

// The refusal of bytes that read as no text in any encoding we know.
inline constexpr std::string_view kUnknownEncoding = "кодировка не распознана: это не текст UTF-8, windows-1251, cp866 или KOI8-R";

enum class FileKind { csv, exchange, xlsx, ofx };

// "csv", "1c", "xlsx", "ofx": the kinds as answers name them.
std::string_view kind_name(FileKind kind);
std::optional<FileKind> kind_named(std::string_view name);

// The table kinds that need a mapping profile (1C and OFX map themselves).
bool needs_profile(FileKind kind);

struct Table {
    FileKind kind = FileKind::csv;
    Encoding encoding = Encoding::utf8;
    char delimiter = ';';  // a CSV's; unused for 1C
    // Each row's cells joined by kCellSeparator; an empty line is a row of no cells. A
    // 1C line is its key and, after the first '=', its value; an OFX file's rows are its
    // fields (bankfiles/ofx.hpp).
    std::vector<std::string> rows;
    // A spreadsheet's sheets, and the one read.
    std::vector<std::string> sheets = {};
    std::string sheet = {};
};

// The cells of one row of a table; the second form fills `cells`, keeping its room, for
// a reader that goes through many rows.
std::vector<std::string_view> cells_of(std::string_view row);
void cells_of(std::string_view row, std::vector<std::string_view>& cells);

// How the file is to be read: a profile's encoding and delimiter, else found from the bytes.
struct TableRequest {
    std::optional<Encoding> encoding;
    std::optional<char> delimiter;
    // A spreadsheet's sheet, else its first.
    std::optional<std::string> sheet = {};
};

// Whether `request` reads the file otherwise than `table` was read, so that it must be read
// again: a spreadsheet by its sheet alone (its encoding and delimiter are none), a text file
// by its encoding and delimiter.
bool reads_otherwise(const TableRequest& request, const Table& table);

// A text as a word of hex digits for the reading child's command line, and back (none when
// the word is not one).
std::string hex_word(std::string_view text);
std::optional<std::string> from_hex_word(std::string_view word);

// The table of `bytes`, refused (the words naming the row where one applies, never the
// file: the caller names it) past any bound: rows, columns, a cell's characters, a
// line's bytes, a NUL or byte-order mark in the text, a control character in a cell.
// `bytes_read`, when given, is called once a text file's bytes are decoded and read no
// more: their owner may let them go before the rows take their room.
Result<Table> read_table(std::string_view bytes, const TableRequest& request,
                         const std::function<void()>& bytes_read = {});

// A file to read into its table: its path names it in messages; its bytes are read.
struct TableFile {
    std::filesystem::path path;
    std::string_view bytes;
    TableRequest request;
};

// The program reads in its reading child (shell::table_child_reader); tests read in
// their own process (read_table_in_process). Refusals name the file.
using ReadTable = std::function<Result<Table>(const TableFile& file)>;
Result<Table> read_table_in_process(const TableFile& file);

// "{file name}: {reason}", the refusal of a file's table.
std::string file_refusal(const std::filesystem::path& path, std::string_view reason);

// Whether the bytes are a 1C exchange file («1CClientBankExchange» first, after a
// byte-order mark if any).
bool is_exchange_file(std::string_view bytes);

}  // namespace korvelin::bankfiles
