#pragma once
// What a statement file is, decided once for every road it takes (the inbox, the
// import, adoption, filing, the preview): a PDF, or a bank file of one of the table
// kinds.
#include <filesystem>
#include <optional>
#include <string_view>

#include "bankfiles/table.hpp"

namespace korvelin::bankfiles {

enum class StatementKind { pdf, csv, exchange, xlsx, ofx };

// The kind of the file `name` whose bytes begin with `head`: ".pdf" a PDF; ".csv",
// ".txt", ".xlsx" and ".ofx" (in any case) a bank file, its table kind as its bytes
// tell it; none for any other name.
std::optional<StatementKind> statement_kind(const std::filesystem::path& name, std::string_view head);

// The table kind of a bank file; none for a PDF.
std::optional<FileKind> table_kind(StatementKind kind);

}  // namespace korvelin::bankfiles
