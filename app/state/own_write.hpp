#pragma once
// A write of this program to the database, as the cached book must learn of it. Every
// writing command takes one before it opens its writing connection and holds it to the
// write's end. While it lives, a reading command that meets the write's commits builds
// the book again untold: the write is this program's, and the page hears of it from the
// write itself. Its end is one of those below, told by what was written; a write that
// failed or threw ends none of them, and the guard then drops the book as it goes unless
// nothing at all was committed.
#include <optional>

#include "base/result.hpp"
#include "state/app_state.hpp"
#include "store/sqlite.hpp"

namespace korvelin::state {

struct OwnWriteGuard {
    // Nothing without a state.
    explicit OwnWriteGuard(AppState* state);
    // Not ended one of the ways below (AppState::fail_own_write): the book is dropped
    // unless it was current when the connection was handed and nothing was committed
    // since, and a book a reading command built again meanwhile is told, for whose write
    // that was cannot be known.
    ~OwnWriteGuard();
    OwnWriteGuard(const OwnWriteGuard&) = delete;
    OwnWriteGuard& operator=(const OwnWriteGuard&) = delete;

    // The write's own connection, just opened; it must stay open until the end. The end
    // asks it whether another connection committed meanwhile (WrittenAlone), and the
    // book found now is the one a write that keeps it may keep. A write whose connections
    // are opened out of reach (an import's) hands none.
    Status writes_on(store::Connection& db);

    // The write changed what the book holds: the book is dropped, the page tells itself.
    // A book built again meanwhile is told as another's write when the connection handed
    // says another wrote; without one the write's own commits are all it can be taken for.
    void changed();
    // The same, for a write that tells the page "books-changed" itself (the start's
    // refresh): that covers another's write met meanwhile, so nothing more is told.
    void changed_and_told();
    // Nothing the book holds was written (the key rates, a write refused before it
    // began): the book stays, current when it was and the write was alone; a book built
    // again meanwhile is told unless the connection handed says the write was alone.
    void kept();
    // Only rates were written (the start's refresh), which the caller tells the page of:
    // the book is dropped and, when it was current, its build with the rates read again
    // is marked under way and given back, for AppState::preload_marked; the connection
    // handed must stay open until that returns.
    std::optional<MarkedBuild> rates_changed();

private:
    // Ends the write: false when it had already ended.
    bool end();

    AppState* state_;
    OwnWrite start_;
    WrittenAlone alone_;
    bool ended_ = false;
};

}  // namespace korvelin::state
