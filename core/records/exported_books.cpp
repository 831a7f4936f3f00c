#include "records/exported_books.hpp"

namespace korvelin::records {

std::string_view json_name(ExportFormat format) {
    switch (format) {
        case ExportFormat::csv: return "csv";
        case ExportFormat::journal: return "journal";
    }
    return "csv";
}

}  // namespace korvelin::records
