#pragma once
// The preview of a statement PDF, read once in the reading child with its pages' words:
// of one of the nine banks, its bank and the statement its reader reads; of any other
// bank, its pages and the words of its first two pages and its last, for the screen that
// marks its columns, with the saved PDF profiles whose header it shows and the statement
// one of them (or the profile sent) makes of it.
#include <filesystem>
#include <optional>
#include <string_view>

#include "bankfiles/file_statements.hpp"
#include "base/result.hpp"
#include "commands/app.hpp"
#include "parsers/format.hpp"
#include "records/file_preview.hpp"
#include "records/file_profile.hpp"
#include "statement/statement.hpp"
#include "store/sqlite.hpp"

namespace korvelin::commands {

// The words of a PDF's preview: at most this many, of its first two pages and its last.
inline constexpr std::size_t kPreviewWords = 5000;

Result<records::FilePreview> pdf_preview(const App& app, const std::filesystem::path& path, std::string_view bytes,
                                         const std::optional<records::FileProfile>& sent);
// The same of a PDF read before (parsers::read_pdf_bytes with its words).
Result<records::FilePreview> pdf_preview(const App& app, const std::filesystem::path& path,
                                         const parsers::PdfReading& reading,
                                         const std::optional<records::FileProfile>& sent);

// A statement as the preview shows it (bank_files.cpp).
records::StatementPreview statement_preview(const statement::Statement& st, const bankfiles::FileStatements& file);

// The statement a file's preview shows, its first account's, settled on the account's ladder
// as the import would store it, and for a file of several accounts the problem that says each
// becomes a statement of its own; or the problem that stops it. False when nothing is shown
// (bank_files.cpp).
bool show_statements(Result<bankfiles::FileStatements> mapped, store::Connection& db, records::FilePreview& out);

}  // namespace korvelin::commands
