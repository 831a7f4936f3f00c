#pragma once
// The start's first figures from the month's own window (commands/reading.cpp): what
// the whole book kept beside the database (ledger/kept_figures.hpp), the window's book
// shared by the month's overview and its feed, and the hold on the start's preload
// until the first overview is answered, so that the book's build does not compete with
// the answer it stands behind.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/day.hpp"
#include "view/anon.hpp"
#include "ledger/book.hpp"
#include "ledger/kept_figures.hpp"
#include "state/app_state.hpp"
#include "store/file_stamp.hpp"

namespace korvelin::commands {

struct App;

struct FirstFigures {
    std::mutex mutex;
    std::condition_variable let_go;
    bool released = false;
    // The start's preload waits for the first overview; once that overview is answered,
    // the build it marked under way for the preload (none: the preload marks its own).
    bool preload_waits = false;
    bool handed = false;
    std::optional<state::MarkedBuild> marked;
    // Read at start; none when nothing is kept or it stands for another file.
    std::shared_ptr<const ledger::KeptFigures> kept;
    // The last window's book, for the next call of the same window.
    std::shared_ptr<const ledger::Book> window;
    Day window_from;
    Day window_to;
    // What the window answers stood for, once one was given.
    std::optional<store::FileStamp> answered_at;
    // The first overview answered from a window: its first and last day.
    std::optional<std::pair<Day, Day>> overview_asked;
    view::Display overview_display = view::Display::plain;
    // Once the first book was kept: what it was read from (none when not taken).
    std::optional<std::optional<store::FileStamp>> book_read_at;
};

// At start, before any command: the kept figures when they stand for the database as
// it is now (the start's preload then waits for the first overview).
void read_kept(const App& app);
// Whether the start's preload is to wait for the first overview.
bool holds_preload(const App& app);
// On the preload's thread: waits until the first overview is answered, and gives the
// build that answer marked under way for it, if any, to run with preload_marked.
std::optional<state::MarkedBuild> wait_for_first_overview(const App& app);
// On the first overview's thread, before its answer is given: the preload let go, and
// the whole book's build marked under way when the preload waits for it, so that a call
// right behind the answer waits for that build rather than reading the database itself.
void let_preload_go(const App& app);

// A window's answer for `stamp` is given: when the first book was kept meanwhile from
// another file, the page is told to read again.
void answered_from_window(const App& app, const store::FileStamp& stamp);

// Once the start's book is built behind a first overview from the window: that overview
// worked out from the book on the calling thread, outside the book's lock, so that what
// it leaves in the book (the classification, the sums by day, the cancelled charges) is
// there when the page asks, as when the first overview was the book's.
void overview_behind(const App& app);

// Told of every book the program keeps: the page is told to read again when the first
// figures stood for another file than the book, and the book's figures are kept beside
// the database on a thread of its own.
void book_kept(const App& app, const std::shared_ptr<const ledger::Book>& book);

}  // namespace korvelin::commands
