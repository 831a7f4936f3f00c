#pragma once
// A stored statement of a bank file taken back: its rows go, its original waits in the
// inbox again as a refused file does, so that the same file can be imported under
// another mapping. The account and its contract stay. The last deletion is kept whole
// until another one replaces it, so that it can be undone.
#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "import/pipeline.hpp"

namespace korvelin::import {

struct DeletedStatement {
    std::string inbox;             // the original's name in the inbox
    std::uint64_t operations = 0;  // rows of the statement removed
};

// Deletes the statement `id` of a bank file (any level) and its rows. Each day of its
// rows that another stored statement's period also holds is rebuilt by the writer's rule
// from the originals of the statements still holding it, in the order they were stored;
// a statement joined to its closing drops to `none` with a note. Refused, with nothing
// changed: «выписки нет», a statement of the nine banks' PDFs or of the broker, a file
// that holds several statements, an original missing or changed, an original of a
// statement still holding a day that cannot be read.
Result<DeletedStatement> delete_statement(const Effects& effects, std::int64_t id);

// Undoes the last deletion, of the statement `id`: its rows, the rebuilt days, the
// levels it changed, and its original back where its row expects it, the inbox copy
// gone. Refused when anything of the account changed since, or its file no longer
// waits in the inbox.
Status restore_statement(const Effects& effects, std::int64_t id);

}  // namespace korvelin::import
