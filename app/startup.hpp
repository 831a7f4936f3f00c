#pragma once
// The steps before the window: which version ran before this one, and the database made
// ready for this version. A failure here does not stop the program: it is reported and
// kept for `about`, so the window can show it.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "context/context.hpp"
#include "state/startup_cells.hpp"

namespace korvelin::commands {
struct App;
}

namespace korvelin::main {

// The data root checked as the user's, a journal a crash left hot rolled back, the copies
// a killed backup left swept, the version record (with its backup), the writing
// open with every migration, the one-time move of a legacy registry.json, aliases and
// category rules saved twice kept once, and statement files an interrupted import left
// without their rows. Every file and database effect goes through the context, the
// writing ones with `key`, the start's own (main::ProgramStart). None on success, else
// the first failure.
std::optional<std::string> prepare_database(const context::Context& context, const store::WriteKey& key);

// Both in order: the version file is read before the preparation rewrites it. A failed
// preparation is written to `diagnostics` as "база не подготовлена: {error}" and kept as
// the start-up error.
void start_up(const context::Context& context, const store::WriteKey& key, std::FILE* diagnostics);

// What the start's worker makes ready: the book and the directory's counts, and with
// the window also what the first overview takes from the book and the feed's kept span
// (the stand, with no page of its own, leaves those out).
enum class Ahead { book, book_and_history };

// Builds the program's cached book on a thread of its own once the database is ready,
// while the window and its page load; nothing when the preparation failed. With the
// history it also works out the first overview when the program keeps a slot for it.
// Nobody waits for the thread: the first reading command waits for its book instead of
// building another.
void preload_book(const commands::App& app, Ahead ahead = Ahead::book_and_history);

// Has the cached book tell, when it was built again for another program's write, the
// page ("books-changed") and the overview worked out ahead (forgotten). Set before any
// command.
void watch_foreign_writes(const commands::App& app);

// Every `every` for the rest of the process, on a thread of its own, the idle check of
// the cached book (AppState::check_idle_book): another program's write reaches the page
// even when nothing is clicked. The state must outlive the process, as the program's does.
void watch_idle_book(const commands::App& app, std::chrono::milliseconds every = std::chrono::seconds(2));

// On the calling thread, what the first overview takes from the cached book, the
// overview itself among it; the whole book's classification is made meanwhile on a
// thread of its own, as the overview needs it only after the balances and its month.
// Then the directory's counts and, once the warming is counted, the feed's kept span.
void work_ahead(const commands::App& app);

}  // namespace korvelin::main
