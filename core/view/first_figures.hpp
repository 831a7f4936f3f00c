#pragma once
// The figures of the whole history the start's first overview needs (ledger/
// kept_figures.hpp), worked out from a whole book.
#include <optional>

#include "base/result.hpp"
#include "ledger/book.hpp"
#include "ledger/kept_figures.hpp"
#include "store/sqlite.hpp"

namespace korvelin::view::first_figures {

// None when the book cannot stand for a window's reads: no stamp taken at its load, a
// day or a rate's day stored in another form than YYYY-MM-DD, or no operation.
Result<std::optional<ledger::KeptFigures>> work_out(store::Connection& db, const ledger::Book& book);

}  // namespace korvelin::view::first_figures
