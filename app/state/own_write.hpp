#pragma once
// A write of this program to the database, as the cached book must learn of it, and the
// only way a command reaches a writing connection. Every writing command takes one
// before it opens its writing connection, opens it through the guard (open_write, or the
// import's effects for an import whose connections core opens), and holds it to the
// write's end. While it lives, a reading command that meets the write's commits builds
// the book again untold: the write is this program's, and the page hears of it from the
// write itself. Its end is one of those below, told by what was written; a write that
// failed or threw ends none of them, and the guard then drops the book as it goes unless
// nothing at all was committed. When it ends, the version the idle check compares with
// is read again, so another program's write after it is told even while no book is held.
#include <functional>
#include <optional>

#include "base/result.hpp"
#include "context/context.hpp"
#include "state/app_state.hpp"
#include "store/sqlite.hpp"

namespace korvelin::import {
struct Effects;  // import/pipeline.hpp, where an import is run
}

namespace korvelin::state {

struct OwnWriteGuard {
    explicit OwnWriteGuard(AppState& state);
    // Not ended one of the ways below (AppState::fail_own_write): the book is dropped
    // unless it was current when the connection was handed and nothing was committed
    // since, and a book a reading command built again meanwhile is told, for whose write
    // that was cannot be known.
    ~OwnWriteGuard();
    OwnWriteGuard(const OwnWriteGuard&) = delete;
    OwnWriteGuard& operator=(const OwnWriteGuard&) = delete;

    // The write's connection, opened through the context's opener (context::open_write,
    // with a key only the guard makes for a command: store/write_key.hpp) and watched as
    // writes_on watches it; the guard keeps it open until the write ends, so the
    // reference holds as long as the guard.
    Result<std::reference_wrapper<store::Connection>> open_write(const context::Context& context);
    // What an import takes of the context (context::import_effects, with the guard's
    // key), whose writing connections core opens and closes itself: none is watched, so a
    // book built again during it is taken for the import's.
    import::Effects import_effects(const context::Context& context) const;

    // A connection opened elsewhere (a test's): watched as open_write watches its own; it
    // must stay open until the end.
    // The end asks it whether another connection committed meanwhile (WrittenAlone), and
    // the book found now is the one a write that keeps it may keep.
    Status writes_on(store::Connection& db);

    // The write changed what the book holds: the book is dropped, the page tells itself.
    // A book built again meanwhile is told as another's write when the connection watched
    // says another wrote; without one the write's own commits are all it can be taken for.
    void changed();
    // The same, for a write that tells the page "books-changed" itself (the start's
    // refresh): that covers another's write met meanwhile, so nothing more is told.
    void changed_and_told();
    // Nothing the book holds was written (the key rates, a write refused before it
    // began): the book stays, current when it was and the write was alone; a book built
    // again meanwhile is told unless the connection watched says the write was alone.
    void kept();
    // Only rates were written (the start's refresh), which the caller tells the page of:
    // the book is dropped and, when it was current, its build with the rates read again
    // is marked under way and given back, for AppState::preload_marked; the connection
    // watched must stay open until that returns.
    std::optional<MarkedBuild> rates_changed();

private:
    // Ends the write: false when it had already ended.
    bool end();

    AppState& state_;
    // The key every connection of this write is opened with: it lives as long as the guard.
    const store::WriteKey key_;
    OwnWrite start_;
    WrittenAlone alone_;
    bool ended_ = false;
    // The connection open_write opened, closed after the write has ended.
    std::optional<store::Connection> db_;
};

// Ends an import's write (a statement file imported, an adoption, a statement a bank's
// page handed over) as what it reached: changed when it reached the store, else kept.
void end_import(OwnWriteGuard& write, bool reached_store);

// An import run as a write of this program: the guard taken, `run` handed the import's
// effects, the write ended by end_import. Gives what `run` gives (an import::InboxImport,
// or none of it where the run may stop before importing).
template <class Run>
auto import_write(AppState& state, const context::Context& context, Run&& run) {
    OwnWriteGuard write(state);
    auto imported = run(write.import_effects(context));
    if constexpr (requires { imported.has_value(); })
        end_import(write, imported.has_value() && imported->reached_store);
    else
        end_import(write, imported.reached_store);
    return imported;
}

}  // namespace korvelin::state
