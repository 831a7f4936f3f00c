#include "bankfiles/statement_kind.hpp"

#include <string>

#include "bankfiles/ofx.hpp"
#include "bankfiles/xlsx.hpp"

namespace korvelin::bankfiles {
namespace {

std::string lower_extension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

// A bank file's table kind as its bytes tell it.
StatementKind table_kind_of(std::string_view head) {
    if (is_xlsx_file(head)) return StatementKind::xlsx;
    if (is_ofx_file(head)) return StatementKind::ofx;
    if (is_exchange_file(head)) return StatementKind::exchange;
    return StatementKind::csv;
}

}  // namespace

std::optional<StatementKind> statement_kind(const std::filesystem::path& name, std::string_view head) {
    const std::string extension = lower_extension(name);
    if (extension == ".pdf") return StatementKind::pdf;
    if (extension == ".csv" || extension == ".txt" || extension == ".xlsx" || extension == ".ofx")
        return table_kind_of(head);
    return std::nullopt;
}

std::optional<FileKind> table_kind(StatementKind kind) {
    switch (kind) {
        case StatementKind::pdf: return std::nullopt;
        case StatementKind::csv: return FileKind::csv;
        case StatementKind::exchange: return FileKind::exchange;
        case StatementKind::xlsx: return FileKind::xlsx;
        case StatementKind::ofx: return FileKind::ofx;
    }
    return std::nullopt;
}

}  // namespace korvelin::bankfiles
