/*
 * Decides a file's kind from its first bytes, then answers everything else from that kind alone:
 * the table reader's kind, an extension, the wording of refusals. The content is therefore judged
 * once and the later calls need no bytes.
 */
#include "bankfiles/statement_kind.hpp"

#include <fmt/format.h>

#include "bankfiles/ofx.hpp"
#include "bankfiles/xlsx.hpp"

namespace korvelin::bankfiles {

StatementKind statement_kind(std::string_view head) {
    head = head.substr(0, kKindHead);
    // A PDF reader takes the header anywhere in the first kilobyte, after whatever a
    // mailer or a bank's site put before it.
    if (head.substr(0, 1024).find("%PDF-") != std::string_view::npos) return StatementKind::pdf;
    // The formats with a mark of their own are tried before csv, which has none and takes whatever
    // is left.
    if (is_xlsx_file(head)) return StatementKind::xlsx;
    if (is_ofx_file(head)) return StatementKind::ofx;
    if (is_exchange_file(head)) return StatementKind::exchange;
    return StatementKind::csv;
}

std::optional<FileKind> table_kind(StatementKind kind) {
    switch (kind) {
        case StatementKind::pdf: return std::nullopt;
        case StatementKind::csv: return FileKind::csv;
        case StatementKind::exchange: return FileKind::exchange;
        case StatementKind::xlsx: return FileKind::xlsx;
        case StatementKind::ofx: return FileKind::ofx;
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn about a
    // kind left out of the switch.
    return std::nullopt;
}

std::string_view kind_extension(StatementKind kind) {
    switch (kind) {
        case StatementKind::pdf: return ".pdf";
        case StatementKind::csv: return ".csv";
        case StatementKind::exchange: return ".txt";
        case StatementKind::xlsx: return ".xlsx";
        case StatementKind::ofx: return ".ofx";
    }
    return ".pdf";
}

std::string_view not_opened_words(StatementKind kind) {
    return kind == StatementKind::pdf ? "PDF не открывается" : "файл не открывается";
}

std::string too_large_refusal(StatementKind kind, std::string_view file) {
    // The size is fixed text and nothing is measured here, so a changed limit must be changed here
    // too.
    return ::fmt::format("{}: {}: файл больше 50 МиБ", not_opened_words(kind), file);
}

}  // namespace korvelin::bankfiles
