#pragma once
// The overview of the month so far, worked out at start right after the book, while the
// window is still being drawn: the page's first request then finds its answer made.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "base/day.hpp"
#include "records/overview.hpp"
#include "view/anon.hpp"

namespace korvelin::ledger {
struct Book;
}

namespace korvelin::commands {

struct App;

// What an overview was asked for, besides the book.
struct OverviewAsk {
    Day today;
    Day start;
    Day end;
    view::Display display = view::Display::plain;
    bool operator==(const OverviewAsk&) const = default;
};

// The one overview kept ahead, for one book and one ask, until the first overview
// command takes it or passes it by.
struct OverviewAhead {
    std::mutex mutex;
    std::condition_variable made;
    std::uint64_t round = 0;  // of the latest one begun: only that one is kept
    bool making = false;
    bool passed_by = false;  // a command asked otherwise while it was being made
    std::shared_ptr<const ledger::Book> book;  // held, so no other book can take its address
    OverviewAsk ask;
    std::optional<records::Overview> answer;
    // The book whose first overview a command worked out itself before the start's one
    // was begun (it came while the book was being built): none is made ahead for it, so
    // that the same overview is not worked out twice.
    std::weak_ptr<const ledger::Book> answered_first;
};

// Works out on the calling thread the overview the page asks first (the month so far, as
// shown now) for the cached book and keeps it in the program's slot; nothing without a
// slot or a cached book, or when a command already asked the first overview of that book
// before anything was made ahead. A failure keeps nothing: the command meets it again.
void make_overview_ahead(const App& app);

// The overview kept for this very book and ask, after waiting for it when it is being
// made; none otherwise. Either way nothing is kept afterwards: only the first overview
// asked after the start is answered ahead.
std::optional<records::Overview> take_overview_ahead(const App& app, const ledger::Book& book,
                                                     const OverviewAsk& ask);

// Drops what is kept or being made: the database changed under it.
void forget_overview_ahead(const App& app);

}  // namespace korvelin::commands
