#pragma once
// The answer of `export_books`, a file written, and the "export-progress" payload while
// a long one is written.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct ExportedBooks {
    std::string path;     // as the user reads it: under the home folder with "~"
    std::uint64_t count = 0;  // operations written

    static constexpr std::string_view record_name = "ExportedBooks";
    static constexpr auto fields() {
        return std::tuple{field("path", &ExportedBooks::path), field("count", &ExportedBooks::count)};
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
