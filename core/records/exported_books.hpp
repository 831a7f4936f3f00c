#pragma once
// The answer of `export_books`, a file written, and the "export-progress" payload while
// a long one is written.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "base/enum_values.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

// The forms of the books, as the wire names them: the feed's rows as a table ("csv"),
// the whole book as a journal ("journal"). One enumeration for the command, the page's
// generated union and every switch over it: a form added here compiles nowhere until it
// is written everywhere.
enum class ExportFormat { csv, journal };
inline constexpr ExportFormat kExportFormats[] = {ExportFormat::csv, ExportFormat::journal};
static_assert(enum_values::lists_every_value(kExportFormats), "kExportFormats lists every ExportFormat in order");

// "csv", "journal".
std::string_view json_name(ExportFormat format);

// Whether the form is written from the feed's query (the table) rather than the whole
// book: the command asks for the query by it, and so does the page, through the table the
// wire schema generates from it (exportNeedsQuery).
bool needs_query(ExportFormat format);

struct ExportedBooks {
    std::string path;     // as the user reads it: under the home folder with "~"
    std::uint64_t count = 0;  // operations written, counted as the feed counts its rows
    // Of a journal: the moves between an account and its own deposit written beside them,
    // which the feed leaves out; 0 for a table, which holds the feed's rows alone.
    std::uint64_t internal = 0;

    static constexpr std::string_view record_name = "ExportedBooks";
    static constexpr auto fields() {
        return std::tuple{field("path", &ExportedBooks::path), field("count", &ExportedBooks::count),
                          field("internal", &ExportedBooks::internal)};
    }
};

struct ExportProgress {
    std::uint64_t done = 0;   // operations written so far
    std::uint64_t total = 0;  // operations to write

    static constexpr std::string_view record_name = "ExportProgress";
    static constexpr auto fields() {
        return std::tuple{field("done", &ExportProgress::done), field("total", &ExportProgress::total)};
    }
};

}  // namespace korvelin::records
