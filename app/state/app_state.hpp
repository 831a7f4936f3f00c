#pragma once
// The only state kept between two commands: the cached book of operations behind one
// lock. Reading commands reach the book through with_book; every write empties the
// cache with drop_book, so the next reading command builds it afresh. preload_book
// builds it ahead of any command (at start, after new rates); a reading command that
// comes meanwhile waits for that build rather than starting its own.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::ledger {
struct Book;
}

namespace korvelin::state {

// Builds the book from an open connection: the directory first, then the operations.
Result<std::shared_ptr<const ledger::Book>> load_book(store::Connection& db);

// The text of every book access once a command failed inside the lock.
inline constexpr const char* kBookBroken = "книга операций недоступна";

// Works out ahead, on the calling thread and outside the lock, what the first overview
// takes from the whole cached book (the whole history classified, the sums by day), so
// that it is kept with the book before a command asks; nothing without a cached book.
// A failure is left for the command that needs it. Counted once done (books_warmed).
struct AppState;
void warm_book(AppState& state);

// How a book is built; tests put a gate around the real one.
using BookLoader = std::function<Result<std::shared_ptr<const ledger::Book>>(store::Connection&)>;

// The build of ledger::book::with_rates_read_again from `book`.
BookLoader with_rates_read_again(std::shared_ptr<const ledger::Book> book);

// A build from a book already made, marked under way by drop_book_for_rates for
// preload_marked to run; it stands for the database only while the count of writes is
// still `valid_at`.
struct MarkedBuild {
    BookLoader build;
    std::uint64_t valid_at = 0;
};

struct AppState {
    AppState();
    explicit AppState(BookLoader loader);

    // Opens the database read-only, takes the lock, builds the book when none is
    // cached and runs `use(connection, book)` with the lock held. Gives use's value,
    // or the text of the open, the lock, the build or `use` itself. An exception out
    // of the build or of `use` breaks the lock for good and goes on to the caller.
    template <class F>
    auto with_book(F&& use) -> std::invoke_result_t<F&, store::Connection&, const ledger::Book&>;

    // Empties the cache; a broken lock is left as it is. A preload under way then builds
    // again, so that the book it keeps is never older than this write.
    void drop_book();

    // The write of new rates and nothing else: counts it and empties the cache as
    // drop_book does. When it dropped a book and no preload is under way, the build of
    // that book with its rates read again is marked under way at once, so a reading
    // command meanwhile waits for it rather than loading the whole book, and it is given
    // back: the caller must run it with preload_marked.
    std::optional<MarkedBuild> drop_book_for_rates();
    // Runs a build drop_book_for_rates marked, as preload_book runs its own.
    Status preload_marked(MarkedBuild marked);

    // Builds the book on the calling thread, outside the lock, when none is cached and
    // no other preload is under way; keeps it only when no write emptied the cache
    // meanwhile, else builds again. A failure, or an exception out of the build, leaves
    // the cache empty for the next reading command to build and meet it.
    Status preload_book();

    // Returns once no preload is building; at once when none is.
    void await_preload();

    // How many books were built: a reused book does not count.
    int book_loads() const { return loads_.load(); }
    // How many times warm_book ended: the last touch of the state by the start's workers.
    int books_warmed() const { return warmed_.load(); }
    bool broken() const;
    bool cached() const;
    // The cached book, or null: for work on the book's own memo outside the lock. It
    // does not wait for a command that holds the lock.
    std::shared_ptr<const ledger::Book> book() const;
    // Whether a preload is building, and how many wait for it (reading commands and
    // await_preload).
    bool preloading() const;
    int waiting_for_preload() const;

private:
    using Use = std::function<void(store::Connection&, const ledger::Book&)>;
    // The closure's outcome travels through the caller's frame: `use` stores it there.
    Status with_book_erased(const Use& use);
    // The build loop of a preload marked under way when the count of writes was
    // `writes_seen`, `first` making its first build when given; ends the mark.
    Status run_preload(std::uint64_t writes_seen, std::optional<BookLoader> first);
    // Holding `lock`, waits until no preload is building.
    void wait_for_preload(std::unique_lock<std::mutex>& lock);
    // Holding the lock, shows the cached book to book() as it now stands.
    void publish();

    const BookLoader loader_;
    mutable std::mutex mutex_;
    std::condition_variable preloaded_;
    bool broken_ = false;
    bool preloading_ = false;
    int waiting_ = 0;
    std::uint64_t writes_ = 0;  // drops so far: a preload keeps its book only when none came
    std::shared_ptr<const ledger::Book> book_;
    mutable std::mutex published_mutex_;
    std::shared_ptr<const ledger::Book> published_;  // book_, null once broken
    std::atomic<int> loads_{0};
    std::atomic<int> warmed_{0};

    friend void warm_book(AppState& state);
};

template <class F>
auto AppState::with_book(F&& use) -> std::invoke_result_t<F&, store::Connection&, const ledger::Book&> {
    using R = std::invoke_result_t<F&, store::Connection&, const ledger::Book&>;
    std::optional<R> outcome;
    Status reached = with_book_erased(
        [&](store::Connection& db, const ledger::Book& book) { outcome.emplace(use(db, book)); });
    if (!reached) return std::move(reached).take_error();
    return std::move(*outcome);
}

}  // namespace korvelin::state
