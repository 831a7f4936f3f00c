#pragma once
// Every file the database library opens below a database's folder (the database, its
// journal, a copy made by VACUUM INTO) is checked on what was opened, at every open:
// opened without following a link and without blocking, and kept only when it is a
// regular file of this user's with no other name, or a folder counted among the checked
// ones (the library opens the database's folder to sync it). The program never uses
// WAL: the WAL and shared-memory names of a database opened here are refused at every
// open, so no connection turns to WAL behind the program. Every refusal and every failed
// open names its path in Russian. What the library opens elsewhere (its randomness,
// temp files) passes unchanged.
#include <filesystem>
#include <optional>
#include <string>

namespace korvelin::store {

// Puts the check in place of the library's `open` (once per process, before the first
// connection) and counts `folder`, named without links, among the checked ones.
void check_opens_below(const std::filesystem::path& folder);

// The same for the folder of `database`, named without links, whose "-wal" and "-shm"
// names are refused from then on.
void check_opens_of_database(const std::filesystem::path& database);

// The sentence of the last open this thread's check refused ("{path} — …"), taken; none
// when nothing was refused since the last `forget_refused_open`.
std::optional<std::string> take_refused_open();
void forget_refused_open();

}  // namespace korvelin::store
