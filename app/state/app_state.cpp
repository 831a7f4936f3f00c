#include "state/app_state.hpp"

#include <exception>
#include <string>

#include "store/paths.hpp"
#include "store/schema.hpp"

namespace korvelin::state {
namespace {

// A preload runs on a thread of its own: nothing may leave it but a value.
Result<std::shared_ptr<const ledger::Book>> build_guarded(const BookLoader& loader) {
    try {
        KRV_TRY(store::Connection db, store::schema::open(store::db_path()));
        return loader(db);
    } catch (const std::exception& e) {
        return fail(std::string("внутренняя ошибка: ") + e.what());
    } catch (...) {
        return fail("внутренняя ошибка");
    }
}

}  // namespace

AppState::AppState() : AppState(load_book) {}

AppState::AppState(BookLoader loader) : loader_(std::move(loader)) {}

void AppState::wait_for_preload(std::unique_lock<std::mutex>& lock) {
    if (!preloading_) return;
    ++waiting_;
    preloaded_.wait(lock, [&] { return !preloading_; });
    --waiting_;
}

Status AppState::with_book_erased(const Use& use) {
    // The connection is opened before the lock and closed after it is released.
    KRV_TRY(store::Connection db, store::schema::open(store::db_path()));
    std::unique_lock lock(mutex_);
    // The preload's book serves this command too.
    wait_for_preload(lock);
    if (broken_) return fail(kBookBroken);
    try {
        if (!book_) {
            KRV_TRY(book_, loader_(db));
            ++loads_;
            publish();
        }
        use(db, *book_);
    } catch (...) {
        // Whatever the failed command left half-done inside the lock, no later command
        // may build on it.
        broken_ = true;
        publish();
        throw;
    }
    return {};
}

Status AppState::preload_book() {
    std::uint64_t writes_seen = 0;
    {
        std::lock_guard lock(mutex_);
        if (broken_ || book_ || preloading_) return {};
        preloading_ = true;
        writes_seen = writes_;
    }
    return run_preload(writes_seen, std::nullopt);
}

std::optional<MarkedBuild> AppState::drop_book_for_rates() {
    std::lock_guard lock(mutex_);
    ++writes_;
    if (broken_) return std::nullopt;
    std::shared_ptr<const ledger::Book> dropped = std::exchange(book_, nullptr);
    publish();
    if (!dropped || preloading_) return std::nullopt;
    preloading_ = true;
    return MarkedBuild{with_rates_read_again(std::move(dropped)), writes_};
}

Status AppState::preload_marked(MarkedBuild marked) {
    return run_preload(marked.valid_at, std::move(marked.build));
}

Status AppState::run_preload(std::uint64_t writes_seen, std::optional<BookLoader> first) {
    for (;;) {
        Result<std::shared_ptr<const ledger::Book>> built = build_guarded(first ? *first : loader_);
        first.reset();
        std::lock_guard lock(mutex_);
        if (built) ++loads_;
        // A write that came during the build may be missing from it: built again.
        if (built && !broken_ && writes_ != writes_seen) {
            writes_seen = writes_;
            continue;
        }
        if (built && !broken_) book_ = std::move(*built);
        publish();
        preloading_ = false;
        preloaded_.notify_all();
        if (!built) return std::move(built).take_error();
        return {};
    }
}

void AppState::await_preload() {
    std::unique_lock lock(mutex_);
    wait_for_preload(lock);
}

void AppState::drop_book() {
    std::lock_guard lock(mutex_);
    ++writes_;
    if (!broken_) book_.reset();
    publish();
}

bool AppState::broken() const {
    std::lock_guard lock(mutex_);
    return broken_;
}

bool AppState::cached() const {
    std::lock_guard lock(mutex_);
    return book_ != nullptr;
}

std::shared_ptr<const ledger::Book> AppState::book() const {
    std::lock_guard lock(published_mutex_);
    return published_;
}

void AppState::publish() {
    std::lock_guard lock(published_mutex_);
    published_ = broken_ ? nullptr : book_;
}

bool AppState::preloading() const {
    std::lock_guard lock(mutex_);
    return preloading_;
}

int AppState::waiting_for_preload() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

}  // namespace korvelin::state
