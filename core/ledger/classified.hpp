#pragma once
// The book classified once and shared by the views. Each operation's group and
// category do not depend on the operations beside it; its partner does, and a window
// pairs its own transfers and conversions among the operations it holds. So the
// categories come from the one classification of the whole book and the pairs are
// made per window, which answers exactly as classifying the window's copies would;
// a window asked for before anything built the whole classification classifies only
// its own copies.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/day.hpp"
#include "base/text_hash.hpp"
#include "ledger/book.hpp"

namespace korvelin::ledger {

// What classification gives one operation, its partner aside.
struct OpClass {
    SharedText category;
    std::optional<std::string> category_code;
    OpGroup group = OpGroup::none;
    bool category_party = false;
    bool category_manual = false;
};

// What classification gives a transfer candidate that finds no partner.
using UnpairedAnswer = OpClass;

// The whole book classified together, kept by book position beside the book's own
// operations rather than as a classified copy of each: most views ask only for a
// window of it or for a few of its fields.
struct ClassifiedHistory {
    std::vector<OpClass> classes;                    // per book position
    std::vector<std::optional<std::int64_t>> pairs;  // per book position: the partner's id
    std::vector<std::size_t> candidates;  // book positions of the transfer candidates, ascending
    std::vector<UnpairedAnswer> unpaired;  // of each candidate, in the order of `candidates`
    std::vector<std::uint32_t> candidate_of;  // per book position: its place in `candidates` + 1, or 0
    std::vector<std::size_t> pairing;  // book positions that pairing reads, ascending

    // Every operation of `book` (the book this was built for, or its copy with other
    // rates) classified, in book order: a fresh copy, never kept, so a view that can
    // read the operations in place (`classified::In`) should.
    std::vector<LedgerOp> listed(const Book& book) const;
};

namespace classified {

// The whole book classified while its operations are read (book::load), slice by slice
// on threads beside the reading one. What classification reads beside an operation
// (the owner, the own accounts and parties, the refund parties, the categories) is read
// before the operations, and an operation's group and category do not depend on the
// others, so the classes found in the order read and put in book order are those a
// build after the load finds. The pairing, which reads the book in order and its rates,
// is made at the end (keep).
class Ahead {
public:
    // `book` holds all but its operations and rates; it stays where it is until keep.
    explicit Ahead(const Book& book);
    ~Ahead();
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    // `ops` as read so far: each whole slice not yet handed out goes to the threads,
    // which read it in place, so the list must not move, nor its room grow, until
    // before_move or finish.
    void read(const std::vector<LedgerOp>& ops);
    // Waits until no thread reads the list: before it moves to a larger room.
    void before_move();
    // Classifies what is left, beside the threads, and waits for them; false when some
    // slice failed, and then nothing is kept.
    bool finish(const std::vector<LedgerOp>& ops);
    // The operations put in book order as `order` (book place -> place read) puts them.
    void reorder(const std::vector<std::uint32_t>& order);
    // Nothing is kept: no thread reads the list once this returns.
    void drop();
    // What was found, once the book is whole (its operations in book order and its
    // rates), paired and kept as the book's classification; nothing when dropped.
    void keep(const Book& book);

private:
    struct Slice {
        const LedgerOp* first = nullptr;
        std::size_t begin = 0;  // its first place read
        std::size_t count = 0;
    };

    struct Room;  // what one thread reuses from slice to slice

    void hand_out(const LedgerOp* first, std::size_t count);
    // With `lock` held: classifies the slices handed out until none waits.
    void classify_waiting(std::unique_lock<std::mutex>& lock, Room& room);
    // The same, then waits for the slices the threads are classifying.
    void drain(std::unique_lock<std::mutex>& lock);
    void work();

    const Book& book_;
    const TextSet own_;
    const std::size_t most_threads_;
    std::mutex mutex_;
    std::condition_variable handed_out_;  // a slice to take, or the end
    std::condition_variable done_;        // no slice waits nor is being classified
    // By place read, as much as the list's room: each slice's threads write their own places.
    std::vector<OpClass> classes_;
    std::vector<std::uint8_t> marks_;  // whether a transfer candidate, whether pairing reads it
    std::deque<Slice> waiting_;        // slices handed out, not taken yet
    std::size_t handed_ = 0;              // operations handed out
    std::size_t busy_ = 0;                // slices being classified
    std::size_t idle_ = 0;                // threads waiting for a slice
    bool stop_ = false;
    bool failed_ = false;
    bool finished_ = false;
    std::vector<std::uint32_t> order_;
    std::vector<std::jthread> threads_;
};

// Transfers and conversions at the edge of a period find their partner in these days.
inline constexpr long long kMarginDays = 3;
// How far past a period's days its answers may read the operations: the pairs' margin
// and a cancellation's thirty days back to its charge, twice over, for a cancellation
// thirty days on may take a charge another would have. A book of the operations within
// these days on either side (book::load_window) serves the period.
inline constexpr long long kWindowMarginDays = 2 * (kMarginDays + 30);

// Whether every operation is dated within [start, end]: then a window is the whole book.
bool holds_all(const Book& book, Day start, Day end);

// Built on first use and kept in the book's memo, for the book's own categories.
std::shared_ptr<const ClassifiedHistory> history(const Book& book);
// The same for what does not read the rates (each operation's group and category and
// the pairs of transfers), as `period_for_groups` takes it.
std::shared_ptr<const ClassifiedHistory> history_for_groups(const Book& book);

// The operations dated within [start, end], classified as the window of three more
// days on either side classifies them, its own period first; in book order.
std::vector<LedgerOp> window(const Book& book, Day start, Day end);
// The same, shared; a period that holds every operation is copied whole, never kept:
// read it through `in_period` where the copy would cost.
std::shared_ptr<const std::vector<LedgerOp>> period(const Book& book, Day start, Day end);
// The same for what does not read the rates: each operation's group and category and
// the pairs of transfers, not those of conversions. A book with only its rates read
// again answers from the book it copies until it has built its own classification,
// which would first wait for that one's and then pair it again.
std::shared_ptr<const std::vector<LedgerOp>> period_for_groups(const Book& book, Day start, Day end);
// The operations of a period as `period` classifies them, read in place when the period
// holds the whole book: then each is the book's own operation beside its class and
// partner, and a classified copy is made only of those a view asks for.
struct In {
    std::shared_ptr<const std::vector<LedgerOp>> window;  // null when the whole book
    const Book* book = nullptr;
    std::shared_ptr<const ClassifiedHistory> whole;  // set when `window` is null
};
In in_period(const Book& book, Day start, Day end);
std::size_t count(const In& in);
// The i-th operation in book order with its stored fields: those classification sets
// (category, group, partner) are not to be read from it.
const LedgerOp& stored(const In& in, std::size_t i);
OpGroup group_of(const In& in, std::size_t i);
std::optional<std::int64_t> pair_of(const In& in, std::size_t i);
// The i-th operation classified: the window's own, or `scratch` made its copy.
const LedgerOp& at(const In& in, std::size_t i, LedgerOp& scratch);
// Classified copies of the operations whose class passes `keep(group, class)`, in book order.
template <class Keep>
std::vector<LedgerOp> picked(const In& in, Keep&& keep);

// The own transfers of `window(book, start, end)` paired as "перевод", as they stand
// before classification but for their group and partner.
std::vector<LedgerOp> paired_transfers(const Book& book, Day start, Day end);

template <class Keep>
std::vector<LedgerOp> picked(const In& in, Keep&& keep) {
    std::vector<LedgerOp> out;
    if (in.window) {
        for (const LedgerOp& op : *in.window)
            if (keep(op.group, op.category_code)) out.push_back(op);
        return out;
    }
    LedgerOp scratch;
    const std::vector<OpClass>& classes = in.whole->classes;
    for (std::size_t p = 0; p < classes.size(); ++p)
        if (keep(classes[p].group, classes[p].category_code)) out.push_back(at(in, p, scratch));
    return out;
}

}  // namespace classified
}  // namespace korvelin::ledger
