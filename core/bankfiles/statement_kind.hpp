#pragma once
// What a statement file is, decided once by its content for every road it takes (the
// inbox, the import, adoption, filing, the preview): a PDF, or a bank file of one of the
// table kinds. Its name's extension only names the filed copy.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bankfiles/table.hpp"

namespace korvelin::bankfiles {

enum class StatementKind { pdf, csv, exchange, xlsx, ofx };

// How much of a file's start decides its kind.
inline constexpr std::size_t kKindHead = 4096;

// The kind of the file whose bytes begin with `head` (only its first kKindHead bytes are
// looked at): «%PDF-» within the first 1,024 bytes a PDF; a zip's magic a spreadsheet (the
// reading child confirms it by its parts); an OFX header or «<OFX>» an OFX file (QFX is
// OFX); 1C's «1CClientBankExchange» line an exchange file; else a delimited table.
StatementKind statement_kind(std::string_view head);

// The table kind of a bank file; none for a PDF.
std::optional<FileKind> table_kind(StatementKind kind);

// The extension a file of this kind is given when its name has none: ".pdf", ".csv",
// ".txt" (1C), ".xlsx", ".ofx".
std::string_view kind_extension(StatementKind kind);

// "PDF не открывается" for a PDF, "файл не открывается" for any other file: the start of
// a refusal of a file that cannot be read at all, which names a PDF only where it is one.
std::string_view not_opened_words(StatementKind kind);

// "{not_opened_words}: {file}: файл больше 50 МиБ", the refusal of a file past a
// statement's size.
std::string too_large_refusal(StatementKind kind, std::string_view file);

}  // namespace korvelin::bankfiles
