/*
 * Builds the overview from the first of the month to today before a command asks for it, and hands
 * it out at most once. The maker claims the shared slot under its mutex, builds with the lock
 * released, then publishes. A taker waits only when both book and ask match; otherwise it gets
 * nothing at once.
 */
#include "state/overview_ahead.hpp"

#include <chrono>
#include <cstdint>
#include <utility>

#include "base/clock.hpp"
#include "state/app_state.hpp"
#include "view/overview.hpp"

namespace korvelin::state {

void make_overview_ahead(const AppState& state, std::shared_ptr<const ledger::Book> book, store::Connection& db) {
    OverviewAhead& slot = state.overview_ahead();
    const Day today = clock::today();
    const OverviewAsk ask{.today = today,
                          .start = Day{today.year(), today.month(), std::chrono::day{1}},
                          .end = today,
                          .display = view::current_display()};
    // One being made for an older book meanwhile is replaced: its answer is dropped.
    std::uint64_t round = 0;
    {
        std::lock_guard lock(slot.mutex);
        round = ++slot.round;
        slot.making = true;
        slot.passed_by = false;
        slot.book = book;
        slot.ask = ask;
        slot.answer.reset();
    }
    std::optional<records::Overview> answer;
    try {
        Result<records::Overview> made = view::overview::build(db, *book, ask.today, ask.start, ask.end, ask.display);
        if (made) answer = std::move(*made);
    } catch (...) {
        // Only work ahead: the command does it again and meets the failure.
    }
    std::lock_guard lock(slot.mutex);
    // A newer round owns the slot, so its making flag stays set; that round's end wakes those
    // still waiting.
    if (slot.round != round) return;
    slot.making = false;
    if (answer && !slot.passed_by) slot.answer = std::move(answer);
    if (!slot.answer) slot.book.reset();
    slot.made.notify_all();
}

std::optional<records::Overview> take_overview_ahead(const AppState& state, const ledger::Book& book,
                                                     const OverviewAsk& ask) {
    OverviewAhead& slot = state.overview_ahead();
    std::unique_lock lock(slot.mutex);
    // The slot's shared pointer keeps its book alive, so no other book can have the same address.
    if (slot.book.get() != &book || slot.ask != ask) {
        slot.passed_by = slot.making;
        slot.book.reset();
        slot.answer.reset();
        return std::nullopt;
    }
    slot.made.wait(lock, [&] { return !slot.making; });
    // The wait releases the mutex: meanwhile a failed build, a newer round or a different ask may
    // have changed the slot.
    if (slot.book.get() != &book || slot.ask != ask) return std::nullopt;
    std::optional<records::Overview> answer = std::exchange(slot.answer, std::nullopt);
    slot.book.reset();
    return answer;
}

}  // namespace korvelin::state
