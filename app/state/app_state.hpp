#pragma once
// The only state kept between two commands: the cached book of operations behind one
// lock. Reading commands reach the book through with_book; every write empties the
// cache with drop_book, so the next reading command builds it afresh.
#include <atomic>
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

struct AppState {
    // Opens the database read-only, takes the lock, builds the book when none is
    // cached and runs `use(connection, book)` with the lock held. Gives use's value,
    // or the text of the open, the lock, the build or `use` itself. An exception out
    // of the build or of `use` breaks the lock for good and goes on to the caller.
    template <class F>
    auto with_book(F&& use) -> std::invoke_result_t<F&, store::Connection&, const ledger::Book&>;

    // Empties the cache; a broken lock is left as it is.
    void drop_book();

    // How many books were built: a reused book does not count.
    int book_loads() const { return loads_.load(); }
    bool broken() const;
    bool cached() const;

private:
    using Use = std::function<void(store::Connection&, const ledger::Book&)>;
    // The closure's outcome travels through the caller's frame: `use` stores it there.
    Status with_book_erased(const Use& use);

    mutable std::mutex mutex_;
    bool broken_ = false;
    std::shared_ptr<const ledger::Book> book_;
    std::atomic<int> loads_{0};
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
