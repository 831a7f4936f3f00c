#pragma once
// `export_books`: the user's books written to a file of theirs, the feed's rows as a
// table (the feed's query, every row) or the whole book as a journal that hledger and
// ledger read. The place is the save dialog's (on the test stand the call's); a closed
// dialog answers null and writes nothing.
#include <optional>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/command_args.hpp"
#include "records/exported_books.hpp"
#include "view/anon.hpp"

namespace korvelin::commands {

Result<std::optional<records::ExportedBooks>> export_books(const App& app, view::Display display,
                                                           records::ExportBooksArgs args);

}  // namespace korvelin::commands
