#include "state/app_state.hpp"

#include <exception>
#include <string>

#include "state/long_write.hpp"
#include "store/schema.hpp"

namespace korvelin::state {
namespace {

// A preload runs on a thread of its own: nothing may leave it but a value.
Result<std::shared_ptr<const ledger::Book>> build_guarded(const std::filesystem::path& database,
                                                         const BookLoader& loader, const store::Opener& opener) {
    try {
        KRV_TRY(store::Connection db, opener.read(database));
        return loader(db);
    } catch (const std::exception& e) {
        return fail(std::string("внутренняя ошибка: ") + e.what());
    } catch (...) {
        return fail("внутренняя ошибка");
    }
}

}  // namespace

AppState::AppState(std::filesystem::path database, store::Opener opener)
    : AppState(std::move(database), load_book, std::move(opener)) {}

AppState::AppState(std::filesystem::path database, BookLoader loader, store::Opener opener)
    : database_(std::move(database)), loader_(std::move(loader)), opener_(std::move(opener)) {}

void AppState::wait_for_preload(std::unique_lock<std::mutex>& lock) {
    if (!preloading_) return;
    ++waiting_;
    preloaded_.wait(lock, [&] { return !preloading_; });
    --waiting_;
}

Result<std::int64_t> AppState::read_version() {
    for (int attempt = 0;; ++attempt) {
        if (!reader_) {
            KRV_TRY(store::Connection db, opener_.read(database_));
            reader_.emplace(std::move(db));
        }
        Result<std::int64_t> version = store::schema::data_version(*reader_);
        if (version) return version;
        reader_.reset();
        // Another program crashed mid-write since the reader was opened: read-only, it
        // cannot roll the journal back, so a short writer does (the opener's recover), and
        // the read is tried again. A recover that fails is the answer, in its own words
        // (a file refused at the journal's name, say), and the next read tries again.
        if (attempt == 0 && store::schema::met_hot_journal(version.failure())) {
            KRV_CHECK(opener_.recover(database_));
            continue;
        }
        return version;
    }
}

void AppState::keep(std::shared_ptr<const ledger::Book> book, std::optional<std::int64_t> version) {
    book_ = std::move(book);
    book_version_ = version;
    ++books_kept_;
    publish();
    if (book_kept_ && book_) book_kept_(book_);
}

Status AppState::with_book_erased(const Use& use) {
    bool foreign = false;
    Status reached = [&]() -> Status {
        std::unique_lock lock(mutex_);
        // The preload's book serves this command too.
        wait_for_preload(lock);
        if (broken_) return fail(kBookBroken);
        try {
            KRV_TRY(std::int64_t version, read_version());
            if (book_ && book_version_ != version) {
                // Written by a connection that did not drop the book: another program's,
                // or an own write's that has not dropped it yet, which tells when it ends.
                // A book of no known version is only built again.
                if (own_writes_ > 0)
                    foreign_deferred_ = foreign_deferred_ || book_version_.has_value();
                else
                    foreign = book_version_.has_value();
                if (foreign) told_version_ = version;
                book_.reset();
                publish();
            }
            if (!book_) {
                KRV_TRY(std::shared_ptr<const ledger::Book> built, loader_(*reader_));
                ++loads_;
                keep(std::move(built), version);
                // No book was held, and the database is not as it was when this program's
                // own write last ended (or another's was told): another program wrote since,
                // and the idle check, which now finds this book current, would never tell.
                if (own_writes_ == 0 && told_version_ && *told_version_ != version) {
                    foreign = true;
                    told_version_ = version;
                }
            }
            use(*reader_, *book_);
        } catch (...) {
            // Whatever the failed command left half-done inside the lock, no later command
            // may build on it.
            broken_ = true;
            publish();
            throw;
        }
        return {};
    }();
    if (foreign) tell_foreign_write();
    return reached;
}

void AppState::tell_foreign_write() {
    ++foreign_;
    std::function<void()> notice;
    {
        std::lock_guard lock(mutex_);
        notice = foreign_notice_;
    }
    if (notice) notice();
}

bool AppState::check_idle_book() {
    {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        if (broken_ || preloading_ || own_writes_ > 0) return false;
        // With a book, the version it was built at; without one, the version when this
        // program's own write last ended (or another's was last told).
        const std::optional<std::int64_t> known = book_ ? book_version_ : told_version_;
        if (!known) return false;
        Result<std::int64_t> version = read_version();
        if (!version || *version == *known) return false;
        // Another program's write of several commits is under way: told once, after its last.
        if (long_write_under_way(database_)) return false;
        // Read after the version: a command of this program that committed before it has
        // not yet dropped the book (that waits for this lock), so it still counts here.
        if (busy_->load() > 0) return false;
        told_version_ = *version;
        if (book_) {
            book_.reset();
            publish();
        }
    }
    tell_foreign_write();
    return true;
}

void AppState::on_foreign_write(std::function<void()> notice) {
    std::lock_guard lock(mutex_);
    foreign_notice_ = std::move(notice);
}

void AppState::on_book_kept(std::function<void(const std::shared_ptr<const ledger::Book>&)> kept) {
    std::lock_guard lock(mutex_);
    book_kept_ = std::move(kept);
}

void AppState::begin_own_write() {
    std::lock_guard lock(mutex_);
    if (own_writes_ > 0) own_writes_overlap_ = true;
    ++own_writes_;
}

OwnWrite AppState::own_write_start() {
    std::lock_guard lock(mutex_);
    OwnWrite write{.books_kept = books_kept_, .book_current = false};
    if (broken_ || !book_ || !book_version_) return write;
    Result<std::int64_t> version = read_version();
    write.book_current = version && *version == *book_version_;
    return write;
}

// Ends an own write; gives whether a book built again meanwhile is still to be told.
AppState::Ended AppState::end_own_write(const WrittenAlone& alone) {
    // Another own write's commits count as another connection's to this one's: while
    // they overlapped, `alone` cannot tell another program's write from them.
    Ended ended{.deferred = false, .alone = own_writes_overlap_ ? WrittenAlone{} : alone};
    if (own_writes_ > 0) --own_writes_;
    if (own_writes_ > 0) return ended;
    own_writes_overlap_ = false;
    ended.deferred = std::exchange(foreign_deferred_, false);
    return ended;
}

bool AppState::others_wrote_during(const WrittenAlone& alone) {
    // The version first: another's write after it is the idle check's to find, one
    // before it is `alone`'s.
    if (Result<std::int64_t> version = read_version()) told_version_ = *version;
    return alone && !alone();
}

void AppState::keep_book_after_own_write(const OwnWrite& write, const WrittenAlone& alone) {
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        const Ended ended = end_own_write(alone);
        const WrittenAlone& watched = ended.alone;
        const bool others = others_wrote_during(watched);
        tell = others || (ended.deferred && !watched);
        if (others && book_) {
            // Told now: the book is built again untold by the next use.
            book_.reset();
            publish();
        }
        [&] {
            if (broken_ || !book_ || !book_version_) return;
            // A book kept since the write began was built after any other write before it.
            if (books_kept_ == write.books_kept && !write.book_current) return;
            // The version first: a write by another connection after it is met by the next use.
            Result<std::int64_t> version = read_version();
            if (version && watched && watched()) book_version_ = *version;
        }();
    }
    if (tell) tell_foreign_write();
}

void AppState::drop_book_after_own_write(const WrittenAlone& alone, bool tell_others) {
    bool tell = false;
    {
        // In one hold of the lock: a reading command between the two would meet the
        // write's commit with no own write under way and tell it as another's.
        std::lock_guard lock(mutex_);
        const Ended ended = end_own_write(alone);
        tell = others_wrote_during(ended.alone) && tell_others;
        drop_locked();
    }
    if (tell) tell_foreign_write();
}

void AppState::fail_own_write(const OwnWrite& write, const WrittenAlone& alone) {
    bool tell = false;
    {
        std::lock_guard lock(mutex_);
        const Ended ended = end_own_write(alone);
        tell = others_wrote_during(ended.alone) || ended.deferred;
        const bool untouched = [&] {
            if (broken_ || !book_ || !book_version_ || !write.book_current || books_kept_ != write.books_kept)
                return false;
            Result<std::int64_t> version = read_version();
            return version && *version == *book_version_;
        }();
        if (!untouched) drop_locked();
    }
    if (tell) tell_foreign_write();
}

Status AppState::preload_book() {
    std::uint64_t writes_seen = 0;
    {
        std::lock_guard lock(mutex_);
        if (broken_ || book_ || preloading_) return {};
        set_preloading(true);
        writes_seen = writes_;
    }
    return run_preload(writes_seen, std::nullopt, {});
}

std::optional<MarkedBuild> AppState::drop_book_for_rates(const OwnWrite& write, WrittenAlone alone) {
    std::lock_guard lock(mutex_);
    (void)end_own_write({});
    // The caller tells the page, of this write and of any other met meanwhile.
    (void)others_wrote_during({});
    ++writes_;
    if (broken_) return std::nullopt;
    // Another's write before this one would be missing from a book made from the dropped one.
    const bool current = book_version_ && (books_kept_ != write.books_kept || write.book_current);
    std::shared_ptr<const ledger::Book> dropped = std::exchange(book_, nullptr);
    publish();
    if (!dropped || !current || preloading_) return std::nullopt;
    set_preloading(true);
    return MarkedBuild{with_rates_read_again(std::move(dropped)), writes_, std::move(alone)};
}

std::optional<MarkedBuild> AppState::mark_preload() {
    std::lock_guard lock(mutex_);
    if (broken_ || book_ || preloading_) return std::nullopt;
    MarkedBuild marked{loader_, writes_, {}};
    set_preloading(true);
    return marked;
}

Status AppState::preload_marked(MarkedBuild marked) {
    return run_preload(marked.valid_at, std::move(marked.build), std::move(marked.alone));
}

Status AppState::run_preload(std::uint64_t writes_seen, std::optional<BookLoader> first, WrittenAlone alone) {
    for (;;) {
        // Read before the build: a write after it is met by the next use of the book.
        std::optional<std::int64_t> version;
        {
            std::lock_guard lock(mutex_);
            if (Result<std::int64_t> read = read_version()) version = *read;
        }
        const bool from_first = first.has_value();
        Result<std::shared_ptr<const ledger::Book>> built = build_guarded(database_, first ? *first : loader_, opener_);
        first.reset();
        std::lock_guard lock(mutex_);
        if (built) ++loads_;
        // A write that came during the build may be missing from it, and one by another
        // connection from a book made from the dropped one: built again, whole.
        const bool others_wrote = from_first && alone && !alone();
        if (built && !broken_ && (writes_ != writes_seen || others_wrote)) {
            writes_seen = writes_;
            continue;
        }
        if (built && !broken_) keep(std::move(*built), version);
        publish();
        set_preloading(false);
        preloaded_.notify_all();
        if (!built) return std::move(built).take_error();
        return {};
    }
}

void AppState::await_preload() {
    std::unique_lock lock(mutex_);
    wait_for_preload(lock);
}

void AppState::drop_locked() {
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

std::shared_ptr<const ledger::Book> AppState::current_book() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    // A command holding a published book answers from it soon: its book is waited for
    // rather than read again from the database. One being built is not.
    if (!lock.owns_lock()) {
        if (!book()) return nullptr;
        lock.lock();
    }
    if (broken_ || preloading_ || !book_ || !book_version_) return nullptr;
    const Result<std::int64_t> version = read_version();
    if (!version || *version != *book_version_) return nullptr;
    return book_;
}

void AppState::wait_for_published_preload() {
    std::unique_lock lock(published_mutex_);
    ++waiting_published_;
    preload_ended_.wait(lock, [&] { return !preload_published_; });
    --waiting_published_;
}

std::shared_ptr<const ledger::Book> AppState::current_book_after_preload() {
    wait_for_published_preload();
    return current_book();
}

std::shared_ptr<const ledger::Book> AppState::book_after_preload() {
    wait_for_published_preload();
    return book();
}

void AppState::set_preloading(bool preloading) {
    preloading_ = preloading;
    {
        std::lock_guard lock(published_mutex_);
        preload_published_ = preloading;
    }
    if (!preloading) preload_ended_.notify_all();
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
    std::lock_guard published(published_mutex_);
    return waiting_ + waiting_published_;
}

}  // namespace korvelin::state
