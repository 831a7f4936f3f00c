/*
 * Builds one overview in advance and hands it to the first request that matches, through a slot
 * guarded by its mutex. The maker claims the slot under the lock, builds without it, then locks
 * again to publish, while a matching request waits on `made`. A changed `round` tells the maker
 * that a newer one took the slot, and `passed_by` that its answer is no longer wanted.
 */
#include "commands/overview_ahead.hpp"

#include <chrono>
#include <cstdint>
#include <utility>

#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "view/overview.hpp"

namespace korvelin::commands {

void make_overview_ahead(const App& app) {
    if (!app.overview_ahead) return;
    const std::shared_ptr<const ledger::Book> book = app.state.book();
    if (!book) return;
    Result<store::Connection> db = context::open_read(app.context);
    if (!db) return;
    OverviewAhead& slot = *app.overview_ahead;
    const Day today = context::today(app.context);
    // On 15 March this asks for 1 March to 15 March.
    const OverviewAsk ask{.today = today,
                          .start = Day{today.year(), today.month(), std::chrono::day{1}},
                          .end = today,
                          .display = app.context.display};
    // One being made for an older book meanwhile is replaced: its answer is dropped.
    std::uint64_t round = 0;
    {
        std::lock_guard lock(slot.mutex);
        if (slot.answered_first.lock() == book) return;
        round = ++slot.round;
        slot.making = true;
        slot.passed_by = false;
        slot.book = book;
        slot.ask = ask;
        slot.answer.reset();
    }
    std::optional<records::Overview> answer;
    // An exception must not skip the lock below: a waiting command sleeps until `making` is false.
    try {
        Result<records::Overview> made = view::overview::build(*db, *book, ask.today, ask.start, ask.end, ask.display);
        if (made) answer = std::move(*made);
    } catch (...) {
        // Only work ahead: the command does it again and meets the failure.
    }
    std::lock_guard lock(slot.mutex);
    // The slot now belongs to a newer round, whose `making` must not be cleared here.
    if (slot.round != round) return;
    slot.making = false;
    if (answer && !slot.passed_by) slot.answer = std::move(answer);
    // With no answer to give, the book goes too, so a woken request fails its second check and
    // gets none.
    if (!slot.answer) slot.book.reset();
    slot.made.notify_all();
}

std::optional<records::Overview> take_overview_ahead(const App& app, const ledger::Book& book,
                                                     const OverviewAsk& ask) {
    if (!app.overview_ahead) return std::nullopt;
    OverviewAhead& slot = *app.overview_ahead;
    std::unique_lock lock(slot.mutex);
    if (slot.book.get() != &book || slot.ask != ask) {
        // Nothing begun yet since the start: the command works this one out, and the start
        // leaves it alone.
        if (slot.round == 0 && !slot.making)
            if (std::shared_ptr<const ledger::Book> current = app.state.book(); current.get() == &book)
                slot.answered_first = current;
        slot.passed_by = slot.making;
        slot.book.reset();
        slot.answer.reset();
        return std::nullopt;
    }
    slot.made.wait(lock, [&] { return !slot.making; });
    // Waiting released the lock, so the slot may have been forgotten or claimed for another book.
    if (slot.book.get() != &book || slot.ask != ask) return std::nullopt;
    std::optional<records::Overview> answer = std::exchange(slot.answer, std::nullopt);
    slot.book.reset();
    return answer;
}

void forget_overview_ahead(const App& app) {
    if (!app.overview_ahead) return;
    OverviewAhead& slot = *app.overview_ahead;
    std::lock_guard lock(slot.mutex);
    // `making` stays set: the maker clears it when it finishes and, seeing `passed_by`, drops its
    // answer.
    slot.passed_by = slot.making;
    slot.book.reset();
    slot.answer.reset();
}

}  // namespace korvelin::commands
