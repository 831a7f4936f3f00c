#include "commands/first_figures.hpp"

#include <exception>
#include <thread>
#include <utility>

#include "commands/app.hpp"
#include "commands/overview_ahead.hpp"
#include "context/context.hpp"
#include "state/app_state.hpp"
#include "view/first_figures.hpp"
#include "view/overview.hpp"

namespace korvelin::commands {

namespace {

enum class Kept {
    same,       // what was kept is what the book gives
    written,    // kept for another file, or none: written anew
    corrected,  // kept for this very file, yet not its figures: written anew
};

// The book's figures worked out and compared with those kept beside the database: a
// file that disagrees is written anew, whatever its stamp says, so that a kept file
// wrong for its database (forged, or written from a file put back in place) stands only
// until the first book is built.
Kept kept_anew(const App& app, const ledger::Book& book) {
    const std::filesystem::path& database = app.context.data.database;
    const std::optional<ledger::KeptFigures> before = ledger::kept_figures::read(database);
    Result<store::Connection> db = context::open_read(app.context);
    if (!db) return Kept::same;
    Result<std::optional<ledger::KeptFigures>> figures = view::first_figures::work_out(*db, book);
    if (!figures || !*figures) return Kept::same;
    const std::string text = ledger::kept_figures::to_text(**figures);
    if (before && ledger::kept_figures::to_text(*before) == text) return Kept::same;
    if (!ledger::kept_figures::write(app.context.writer, database, **figures)) return Kept::same;
    return before && before->stamp == (*figures)->stamp ? Kept::corrected : Kept::written;
}

}  // namespace

void read_kept(const App& app) {
    if (!app.first_figures) return;
    const std::filesystem::path& database = app.context.data.database;
    std::optional<ledger::KeptFigures> kept = ledger::kept_figures::read(database);
    // Looked at again under each window's read: this only spares a start that cannot
    // use them the wait.
    const std::optional<store::FileStamp> now = store::file_stamp(database);
    if (!kept || !now || kept->stamp != *now) return;
    std::lock_guard lock(app.first_figures->mutex);
    app.first_figures->kept = std::make_shared<const ledger::KeptFigures>(std::move(*kept));
}

bool holds_preload(const App& app) {
    if (!app.first_figures) return false;
    std::lock_guard lock(app.first_figures->mutex);
    return app.first_figures->kept && !app.first_figures->released;
}

std::optional<state::MarkedBuild> wait_for_first_overview(const App& app) {
    if (!app.first_figures) return std::nullopt;
    FirstFigures& first = *app.first_figures;
    std::unique_lock lock(first.mutex);
    first.preload_waits = true;
    first.let_go.wait(lock, [&] { return first.handed; });
    return std::exchange(first.marked, std::nullopt);
}

void let_preload_go(const App& app) {
    if (!app.first_figures) return;
    FirstFigures& first = *app.first_figures;
    bool mark = false;
    {
        std::lock_guard lock(first.mutex);
        if (first.released) return;
        first.released = true;
        first.window.reset();
        mark = first.preload_waits;
    }
    // Outside the figures' lock: the state tells of a kept book under its own lock, and
    // that telling takes the figures' lock.
    std::optional<state::MarkedBuild> marked;
    try {
        if (mark) marked = app.state.mark_preload();
    } catch (const std::exception&) {
        // No memory for the mark: the preload marks its own build once it wakes.
    }
    {
        std::lock_guard lock(first.mutex);
        first.marked = std::move(marked);
        first.handed = true;
    }
    first.let_go.notify_all();
}

void answered_from_window(const App& app, const store::FileStamp& stamp) {
    bool stale = false;
    {
        std::lock_guard lock(app.first_figures->mutex);
        FirstFigures& first = *app.first_figures;
        // The book kept while this answer was worked out was read from another file.
        if (first.book_read_at)
            stale = *first.book_read_at != stamp;
        else
            first.answered_at = stamp;
    }
    if (!stale) return;
    forget_overview_ahead(app);
    if (app.emit) app.emit("books-changed", "null");
}

void overview_behind(const App& app) {
    if (!app.first_figures) return;
    std::optional<std::pair<Day, Day>> asked;
    view::Display display = view::Display::plain;
    {
        std::lock_guard lock(app.first_figures->mutex);
        asked = app.first_figures->overview_asked;
        display = app.first_figures->overview_display;
    }
    const std::shared_ptr<const ledger::Book> book = app.state.book();
    if (!asked || !book) return;
    try {
        Result<store::Connection> db = context::open_read(app.context);
        if (!db) return;
        (void)view::overview::build(*db, *book, context::today(app.context), asked->first, asked->second, display);
    } catch (const std::exception&) {
        // Only work ahead: the page's own call meets the failure.
    }
}

void book_kept(const App& app, const std::shared_ptr<const ledger::Book>& book) {
    if (!app.first_figures) return;
    bool stale = false;
    {
        std::lock_guard lock(app.first_figures->mutex);
        FirstFigures& first = *app.first_figures;
        // Another program wrote between the window's read and the book's: the page shows
        // what the window read until told.
        if (first.answered_at && book->read_at != first.answered_at) stale = true;
        first.answered_at.reset();
        first.window.reset();
        if (!first.book_read_at) first.book_read_at = book->read_at;
    }
    if (!stale && !book->read_at) return;
    try {
        // Told inside the state's lock: the page and the file are dealt with outside it.
        std::thread([app, book, stale] {
            try {
                if (stale) {
                    forget_overview_ahead(app);
                    if (app.emit) app.emit("books-changed", "null");
                }
                if (!book->read_at) return;
                if (kept_anew(app, *book) == Kept::corrected && !stale) {
                    forget_overview_ahead(app);
                    if (app.emit) app.emit("books-changed", "null");
                }
            } catch (const std::exception&) {
                // Only kept for the next start, which builds the book when none is.
            }
        }).detach();
    } catch (const std::exception&) {
        // No thread to spare: the next start builds its first book as before.
    }
}

}  // namespace korvelin::commands
