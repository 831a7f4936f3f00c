#pragma once
// Statement files no row names. An import puts its file in place inside the transaction
// that stores its rows; a process killed between the two leaves the file without them.
// Such a file is removed only when its bytes are kept elsewhere: waiting in the inbox
// (they import again) or filed under a row's name. Anything else stays: it may be the
// user's only copy.
#include "base/result.hpp"
#include "import/pipeline.hpp"
#include "store/sqlite.hpp"

namespace korvelin::import {

// Under the write lock (BEGIN IMMEDIATE, so no import is placing a file meanwhile):
// each regular file statement/<bank>/<account>/<name> that no statement.file_path names
// is removed when its digest equals an inbox file's, or a row's file_sha256 whose file
// exists; then its account and bank folders when empty. Only files no larger than a
// statement may be, and of the size of such a twin, are read at all, so a huge file
// there costs the start nothing. Removal is best effort, through the effects' writer;
// only a failure of the database is reported.
Status remove_stray_statements(store::Connection& db, const Effects& effects);

}  // namespace korvelin::import
