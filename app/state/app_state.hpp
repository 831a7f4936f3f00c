#pragma once
// The only state kept between two commands: the cached book of operations and one
// read-only connection beside it, behind one lock. Reading commands reach the book
// through with_book; every write of this program holds an OwnWriteGuard (own_write.hpp),
// whose end empties the cache when the write changed what the book holds, so the next
// reading command builds it afresh. A write of another program (a second
// window, the stand) is found through the connection's data version before each use of
// the book: the book is built again and the notice set by on_foreign_write is given.
// preload_book builds the book ahead of any command (at start, after new rates); a
// reading command that comes meanwhile waits for that build rather than starting its own.
// check_idle_book makes the same check of another program's write while nothing asks,
// so that a window nobody clicks still learns of it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/result.hpp"
#include "store/opener.hpp"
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

// Whether the writer's own connection saw no commit of any other connection since the
// write began; asked with the book's lock held.
using WrittenAlone = std::function<bool()>;

// A build from a book already made, marked under way by the end of a write of new rates
// (OwnWriteGuard::rates_changed) for preload_marked to run; it stands for the database only while the count of writes is
// still `valid_at` and the writer wrote alone.
struct MarkedBuild {
    BookLoader build;
    std::uint64_t valid_at = 0;
    WrittenAlone alone;
};

// What an own write found once its connection was opened: the book then, and whether
// nothing was written since that book was built. A write that leaves the book's
// operations as they are (the start's refresh of the central bank's data) keeps or
// rebuilds that book from it.
struct OwnWrite {
    std::uint64_t books_kept = 0;
    bool book_current = false;
};

struct AppState {
    // Over the database file `database`, its connections opened by the context's opener:
    // read-only by its `read`, and a journal that another program's crash left behind
    // rolled back by its `recover`.
    AppState(std::filesystem::path database, store::Opener opener);
    // The same with the book built by `loader`.
    AppState(std::filesystem::path database, BookLoader loader, store::Opener opener);

    // Takes the lock, opens the read-only connection when none is kept, builds the book
    // when none is cached or another connection wrote since it was built, and runs
    // `use(connection, book)` with the lock held. Gives use's value, or the text of the
    // open, the lock, the build or `use` itself. An exception out of the build or of
    // `use` breaks the lock for good and goes on to the caller. A book built again for
    // another's write is told through the notice once the lock is released.
    template <class F>
    auto with_book(F&& use) -> std::invoke_result_t<F&, store::Connection&, const ledger::Book&>;

    // Given once, before any command: what to do when a book was built again because
    // another connection wrote (tell the page, forget what was worked out ahead). Runs on
    // the command's thread, outside the lock.
    void on_foreign_write(std::function<void()> notice);
    // Given once, before any command: told of every book this state keeps, inside its
    // lock (it must not wait, nor call back into the state).
    void on_book_kept(std::function<void(const std::shared_ptr<const ledger::Book>&)> kept);

    // The check a reading command makes, made while the program is idle: when nobody
    // holds the lock, no preload is building and nothing is busy (a BusyHold), a cached
    // book older than another connection's write is dropped and the notice given, once;
    // the page's next command builds the book again. With no book cached (an own write
    // dropped it), a write since the last own write ended is told the same way, once.
    // Never waits: when the lock is held, its holder's own check serves. While another
    // program's write of several commits is under way (state/long_write.hpp), it waits
    // for its end and then tells once. Gives whether it told.
    bool check_idle_book();
    // A command or a write of this program under way: between its commit and the end of
    // its OwnWriteGuard, a write of its own would look like another's to check_idle_book,
    // which therefore waits until every BusyHold has ended.
    // The count itself, shared: a hold kept by a worker's copy of a reply may end after
    // the state is gone.
    std::shared_ptr<std::atomic<int>> busy_count() const { return busy_; }

    // Runs a build OwnWriteGuard::rates_changed or mark_preload marked, as preload_book runs
    // its own; when the writer did not write alone, the whole book is loaded instead.
    Status preload_marked(MarkedBuild marked);

    // The whole book's build marked under way now, when none is cached and no other preload
    // is under way, for the caller to run with preload_marked: a reading command from here
    // on waits for it, even before the thread that runs it has woken.
    std::optional<MarkedBuild> mark_preload();

    // Builds the book on the calling thread, outside the lock, when none is cached and
    // no other preload is under way; keeps it only when no write emptied the cache
    // meanwhile, else builds again. A failure, or an exception out of the build, leaves
    // the cache empty for the next reading command to build and meet it.
    Status preload_book();

    // Returns once no preload is building; at once when none is.
    void await_preload();

    // Whether a BusyHold still lives.
    bool busy() const { return busy_->load() > 0; }
    // How many books were built: a reused book does not count.
    int book_loads() const { return loads_.load(); }
    // How many cached books were found older than another connection's write.
    int foreign_writes() const { return foreign_.load(); }
    // How many times warm_book ended: the last touch of the state by the start's workers.
    int books_warmed() const { return warmed_.load(); }
    bool broken() const;
    bool cached() const;
    // The cached book, or null: for work on the book's own memo outside the lock. It
    // does not wait for a command that holds the lock.
    std::shared_ptr<const ledger::Book> book() const;
    // The cached book when it stands for the database as it is now, else null: for a
    // reading command that runs beside the others (history) and keeps what it read in the
    // book's memo, read after this check. While another command holds the lock it waits
    // for that command when a book is published, and gives null at once when none is (a
    // book being built); null while a preload builds. It never builds a book and never
    // drops one: the next use of the book meets a write it missed, and what was kept goes
    // with that book.
    std::shared_ptr<const ledger::Book> current_book();
    // current_book() once a build ahead of the commands (the start's, or one after new
    // rates) has kept its book: a reading command that runs beside the others waits for
    // the book being built rather than reading the whole history from the database beside
    // it. It waits for that build alone, never for the lock a command holds, and gives at
    // once what current_book() gives when no such build is under way.
    std::shared_ptr<const ledger::Book> current_book_after_preload();
    // book() once a build ahead of the commands has kept its book, at once when none is
    // under way; never waits for the lock a command holds. The book may be older than the
    // database: only for work on its memo outside the lock, which a reading command finds
    // done when the book it is given is that one.
    std::shared_ptr<const ledger::Book> book_after_preload();
    // Whether a preload is building, and how many wait for it (reading commands and
    // await_preload).
    bool preloading() const;
    int waiting_for_preload() const;

private:
    friend struct OwnWriteGuard;

    // An own write's ends, through its guard alone. Its count is taken before its
    // connection is opened: until it ends, a reading command that meets its commit builds
    // the book again untold, and the end tells what it was.
    void begin_own_write();
    // The book found once the write's connection is open.
    OwnWrite own_write_start();
    // Every end below reads the kept connection's version once the write has ended, for
    // the idle check to compare with while no book is held, and tells another's write
    // that `alone` (when the write's connection is watched) says came meanwhile.
    //
    // That write changed nothing the book holds: the book stays, and counts as current,
    // when it did then and `alone` says no other connection wrote meanwhile; otherwise
    // the next use of the book meets the change as another's. A book a reading command
    // built again meanwhile is told as another's write unless `alone` says the write was
    // this program's alone.
    void keep_book_after_own_write(const OwnWrite& write, const WrittenAlone& alone);
    // That write changed what the book holds: it ends and the cache empties, in one hold
    // of the lock. Another's write meanwhile is told when `tell` and `alone` says so.
    void drop_book_after_own_write(const WrittenAlone& alone, bool tell);
    // That write failed or threw: it ends, and the book stays only when it was current
    // when `write` found it and nothing at all was committed since; otherwise the cache
    // empties. A book a reading command built again meanwhile is told, for whose write
    // that was cannot be known.
    void fail_own_write(const OwnWrite& write, const WrittenAlone& alone);
    // The write of new rates and nothing else: ends it, counts it and empties the cache.
    // When it dropped a book that was current when `write` found it and no preload is
    // under way, the build of that book with its rates read again is marked under way at
    // once, so a reading command meanwhile waits for it rather than loading the whole
    // book, and it is given back: the caller must run it with preload_marked, keeping the
    // writer's connection open for `alone` until it returns. The caller tells the page,
    // of this write and of any other met meanwhile.
    std::optional<MarkedBuild> drop_book_for_rates(const OwnWrite& write, WrittenAlone alone);

    using Use = std::function<void(store::Connection&, const ledger::Book&)>;
    // The closure's outcome travels through the caller's frame: `use` stores it there.
    Status with_book_erased(const Use& use);
    // The build loop of a preload marked under way when the count of writes was
    // `writes_seen`, `first` making its first build when given (standing only when
    // `alone` says so); ends the mark.
    Status run_preload(std::uint64_t writes_seen, std::optional<BookLoader> first, WrittenAlone alone);
    // Holding the lock: the kept connection's data version, the connection opened first
    // when none is kept. A connection that failed is closed, to be opened again.
    Result<std::int64_t> read_version();
    // Holding the lock: keeps `book`, built from the database at `version`.
    void keep(std::shared_ptr<const ledger::Book> book, std::optional<std::int64_t> version);
    // Waits until no preload is building, on the published flag alone.
    void wait_for_published_preload();
    // Holding `lock`, waits until no preload is building.
    void wait_for_preload(std::unique_lock<std::mutex>& lock);
    // Holding the lock, shows the cached book to book() as it now stands.
    void publish();
    // Holding the lock: marks a preload under way or ended, for the waits on either lock.
    void set_preloading(bool preloading);
    // Holding the lock: counts a write and empties the cache; a broken lock is left as it
    // is. A preload under way then builds again, so that the book it keeps is never older
    // than this write.
    void drop_locked();
    // Outside the lock: counts a book dropped for another's write and gives the notice.
    void tell_foreign_write();
    // Holding the lock: ends an own write; gives whether a book built again during it is
    // still to be told, and `alone` when it may be trusted: not when another own write
    // overlapped (its commits look like another connection's).
    struct Ended {
        bool deferred = false;
        WrittenAlone alone;
    };
    Ended end_own_write(const WrittenAlone& alone);
    // Holding the lock, once an own write ended: the kept connection's version read for
    // the idle check, then whether `alone` says another connection wrote meanwhile.
    bool others_wrote_during(const WrittenAlone& alone);

    const std::filesystem::path database_;
    const BookLoader loader_;
    const store::Opener opener_;
    mutable std::mutex mutex_;
    std::condition_variable preloaded_;
    bool broken_ = false;
    bool preloading_ = false;
    int waiting_ = 0;
    std::uint64_t writes_ = 0;  // drops so far: a preload keeps its book only when none came
    std::shared_ptr<const ledger::Book> book_;
    // Used only with the lock held, by whichever thread holds it.
    std::optional<store::Connection> reader_;
    std::optional<std::int64_t> book_version_;  // reader_'s data version book_ was built at
    // reader_'s data version when an own write last ended, or when another's was told:
    // what the idle check compares with while no book is cached.
    std::optional<std::int64_t> told_version_;
    std::uint64_t books_kept_ = 0;              // books kept so far
    int own_writes_ = 0;                        // own writes begun and not yet ended
    bool own_writes_overlap_ = false;           // two were under way at once since none was
    bool foreign_deferred_ = false;  // a book built again during an own write, untold yet
    std::function<void()> foreign_notice_;
    std::function<void(const std::shared_ptr<const ledger::Book>&)> book_kept_;
    mutable std::mutex published_mutex_;
    std::shared_ptr<const ledger::Book> published_;  // book_, null once broken
    bool preload_published_ = false;                  // preloading_, as published
    int waiting_published_ = 0;                       // in current_book_after_preload
    std::condition_variable preload_ended_;           // with published_mutex_
    std::atomic<int> loads_{0};
    std::atomic<int> warmed_{0};
    std::atomic<int> foreign_{0};
    // BusyHolds alive; taken without the lock, so the router never waits for it.
    std::shared_ptr<std::atomic<int>> busy_ = std::make_shared<std::atomic<int>>(0);

    friend void warm_book(AppState& state);
};

// Busy for as long as it lives.
struct BusyHold {
    explicit BusyHold(const AppState& state) : count_(state.busy_count()) { ++*count_; }
    ~BusyHold() { --*count_; }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    std::shared_ptr<std::atomic<int>> count_;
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
