/*
 * Gives each export format its JSON name and tells whether it needs a query.
 */
#include "records/exported_books.hpp"

namespace korvelin::records {

std::string_view json_name(ExportFormat format) {
    switch (format) {
        case ExportFormat::csv: return "csv";
        case ExportFormat::journal: return "journal";
    }
    // Reached only by a value that matches no case; it is treated as csv, as in `needs_query`.
    return "csv";
}

bool needs_query(ExportFormat format) {
    switch (format) {
        case ExportFormat::csv: return true;
        case ExportFormat::journal: return false;
    }
    return true;
}

}  // namespace korvelin::records
