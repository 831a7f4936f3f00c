#include "state/app_state.hpp"

#include "store/paths.hpp"
#include "store/schema.hpp"

namespace korvelin::state {

Status AppState::with_book_erased(const Use& use) {
    // The connection is opened before the lock and closed after it is released.
    KRV_TRY(store::Connection db, store::schema::open(store::db_path()));
    std::unique_lock lock(mutex_);
    if (broken_) return fail(kBookBroken);
    try {
        if (!book_) {
            KRV_TRY(book_, load_book(db));
            ++loads_;
        }
        use(db, *book_);
    } catch (...) {
        // Whatever the failed command left half-done inside the lock, no later command
        // may build on it.
        broken_ = true;
        throw;
    }
    return {};
}

void AppState::drop_book() {
    std::lock_guard lock(mutex_);
    if (!broken_) book_.reset();
}

bool AppState::broken() const {
    std::lock_guard lock(mutex_);
    return broken_;
}

bool AppState::cached() const {
    std::lock_guard lock(mutex_);
    return book_ != nullptr;
}

}  // namespace korvelin::state
