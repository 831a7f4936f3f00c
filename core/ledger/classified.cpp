#include "ledger/classified.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <optional>
#include <ranges>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/memory.hpp"
#include "ledger/classify.hpp"
#include "ledger/fx_pair.hpp"
#include "ledger/pairs.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::ledger::classified {
namespace {

bool within(Day d, Day first, Day last) { return first <= d && d <= last; }

// Book positions of the window around [start, end], among `only` when given: the
// period's own first so that pairing prefers them, each part in book order; `inside`
// of them.
struct Window {
    std::vector<std::size_t> positions;
    std::size_t inside = 0;
};

// Over the whole book, once: null when the operations are not in book-date order.
std::optional<DateLags> find_date_lags(const Book& book) {
    DateLags lags;
    for (std::size_t p = 0; p < book.ops.size(); ++p) {
        const LedgerOp& op = book.ops[p];
        if (p > 0 && op.book_date < book.ops[p - 1].book_date) return std::nullopt;
        const long long lag = day::days_between(op.date, op.book_date);
        lags.least = std::min(lags.least, lag);
        lags.most = std::max(lags.most, lag);
    }
    return lags;
}

// The places [lo, hi) among `count` ascending book positions, `position(i)` the i-th,
// whose operations may be dated or booked within [from, to]: in book-date order, an
// operation dated within is booked within the book's lags of it. All of them when the
// book is not in that order.
template <class Position>
std::pair<std::size_t, std::size_t> may_fall_within(const Book& book, std::size_t count, Position&& position,
                                                    Day from, Day to) {
    const std::optional<DateLags> lags = book.memo.date_lags([&] { return find_date_lags(book); });
    if (!lags) return {0, count};
    const Day first = day::add_days(from, lags->least);
    const Day last = day::add_days(to, lags->most);
    const auto places = std::views::iota(std::size_t{0}, count);
    const auto booked = [&](std::size_t i) { return book.ops[position(i)].book_date; };
    const auto lo = std::ranges::partition_point(places, [&](std::size_t i) { return booked(i) < first; });
    const auto hi = std::ranges::partition_point(lo, places.end(), [&](std::size_t i) { return booked(i) <= last; });
    return {static_cast<std::size_t>(lo - places.begin()), static_cast<std::size_t>(hi - places.begin())};
}

Window window_of(const Book& book, const std::vector<std::size_t>* only, Day start, Day end) {
    const Day from = day::add_days(start, -kMarginDays);
    const Day to = day::add_days(end, kMarginDays);
    Window w;
    std::vector<std::size_t> margin;
    auto consider = [&](std::size_t p) {
        const LedgerOp& op = book.ops[p];
        if (within(op.date, start, end)) {
            w.positions.push_back(p);
        } else if (within(op.date, from, to) || within(op.book_date, from, to)) {
            margin.push_back(p);
        }
    };
    if (only) {
        const auto [lo, hi] = may_fall_within(book, only->size(), [&](std::size_t i) { return (*only)[i]; }, from, to);
        for (std::size_t i = lo; i < hi; ++i) consider((*only)[i]);
    } else {
        const auto [lo, hi] = may_fall_within(book, book.ops.size(), [](std::size_t p) { return p; }, from, to);
        for (std::size_t p = lo; p < hi; ++p) consider(p);
    }
    w.inside = w.positions.size();
    w.positions.insert(w.positions.end(), margin.begin(), margin.end());
    return w;
}

// Group and category, from an operation or an answer kept for one.
template <class From>
void set_classification(LedgerOp& op, const From& from) {
    op.category = from.category;
    op.category_code = from.category_code;
    op.group = from.group;
    op.category_party = from.category_party;
    op.category_manual = from.category_manual;
}

// `ops` hold the classified operations at `positions` without partners: the
// candidates go back to how they stand before classification, pair among themselves,
// and those left alone take their unpaired answer; then conversions pair.
// `unpaired_of(i)` is the unpaired answer of `ops[i]` when it is a candidate, else null.
template <class UnpairedOf>
void pair_window(const Book& book, std::vector<LedgerOp>& ops, const std::vector<std::size_t>& positions,
                 UnpairedOf&& unpaired_of) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        if (unpaired_of(i) == nullptr) continue;
        set_classification(ops[i], book.ops[positions[i]]);
        candidates.push_back(i);
    }
    pairs::pair_transfers(ops, candidates);
    for (std::size_t i : candidates)
        if (!ops[i].pair) set_classification(ops[i], *unpaired_of(i));
    fx_pair::pair_conversions(ops, book.rates);
}

void pair_window(const Book& book, const ClassifiedHistory& h, std::vector<LedgerOp>& ops,
                 const std::vector<std::size_t>& positions) {
    pair_window(book, ops, positions, [&](std::size_t i) -> const UnpairedAnswer* {
        const std::uint32_t c = h.candidate_of[positions[i]];
        return c == 0 ? nullptr : &h.unpaired[c - 1];
    });
}

OpClass class_of(const LedgerOp& op) {
    return {op.category, op.category_code, op.group, op.category_party, op.category_manual};
}

UnpairedAnswer unpaired_answer(const LedgerOp& op) { return class_of(op); }

// The classification is made a slice at a time in one reused list, so that the whole
// book is never copied: an operation's group and category do not depend on the others.
constexpr std::size_t kSlice = 1024;

// Whether a classified operation may take part in pairing: a transfer candidate, or a
// leg that conversion pairing reads (by its kind, or by its group).
bool may_pair(const LedgerOp& op, bool candidate) {
    return candidate || op.group == OpGroup::conversion || op.kind == statement::OpKind::own_transfer ||
           op.kind == statement::OpKind::conversion;
}

// Pairs the whole book: transfers pair among the candidates alone and conversions among
// the legs they read alone, so copies of just those (`h.pairing`), in book order, pair
// as the whole list would. Sets `pairs` and the classes of the candidates as pairing
// leaves them.
void pair_whole(const Book& book, ClassifiedHistory& h) {
    std::vector<LedgerOp> ops;
    ops.reserve(h.pairing.size());
    memory::ready_for_writing(ops.data(), h.pairing.size() * sizeof(LedgerOp));
    for (std::size_t p : h.pairing) set_classification(ops.emplace_back(book.ops[p]), h.classes[p]);
    pair_window(book, h, ops, h.pairing);
    h.pairs.reserve(book.ops.size());
    memory::ready_for_writing(h.pairs.data(), book.ops.size() * sizeof(h.pairs.front()));
    h.pairs.assign(book.ops.size(), std::nullopt);
    for (std::size_t i = 0; i < h.pairing.size(); ++i) {
        h.classes[h.pairing[i]] = class_of(ops[i]);
        h.pairs[h.pairing[i]] = ops[i].pair;
    }
}

// What one slice's classification gives beside the classes: its transfer candidates
// and the operations pairing reads, as book positions, ascending.
struct SliceFound {
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> pairing;
};

// The slices a worker takes turns at, counted out to every worker alike.
struct Slices {
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
};

// What one worker reuses from slice to slice: the rules' answers of its own slices too.
struct SliceRoom {
    std::vector<LedgerOp> ops;
    std::vector<std::size_t> candidates;
    classify::RuleAnswers answers;
};

// Classifies copies of `in` in `room`, then `found(i, class, is_candidate, pairing_reads)`
// for each in order.
template <class Found>
void classify_slice(const Book& book, const classify::TextSet& own, std::span<const LedgerOp> in, SliceRoom& room,
                    Found&& found) {
    room.ops.assign(in.begin(), in.end());
    classify::classify(room.ops, book.owner, own, book.refund_parties, book.categories, classify::Pairing::none,
                       &room.candidates, &room.answers);
    auto candidate = room.candidates.begin();
    for (std::size_t i = 0; i < room.ops.size(); ++i) {
        const bool is_candidate = candidate != room.candidates.end() && *candidate == i;
        if (is_candidate) ++candidate;
        found(i, class_of(room.ops[i]), is_candidate, may_pair(room.ops[i], is_candidate));
    }
}

// Classifies the slices `slices` gives out until none is left: the classes into their
// book positions, what else each slice found into its own place.
void classify_slices(const Book& book, const classify::TextSet& own, Slices& slices, std::vector<OpClass>& classes,
                     std::vector<SliceFound>& found) {
    const std::size_t count = book.ops.size();
    SliceRoom room;
    for (std::size_t s = slices.next.fetch_add(1); s < slices.count; s = slices.next.fetch_add(1)) {
        const std::size_t begin = s * kSlice;
        const std::size_t end = std::min(count, begin + kSlice);
        SliceFound& out = found[s];
        classify_slice(book, own, std::span(book.ops).subspan(begin, end - begin), room,
                       [&](std::size_t i, OpClass&& c, bool is_candidate, bool pairing_reads) {
                           if (is_candidate) out.candidates.push_back(begin + i);
                           if (pairing_reads) out.pairing.push_back(begin + i);
                           classes[begin + i] = std::move(c);
                       });
    }
}

// `h` with its classes, candidates and pairing found: the candidates' places and
// unpaired answers, then the whole book paired.
void pair_found(const Book& book, ClassifiedHistory& h) {
    const std::size_t count = book.ops.size();
    h.candidate_of.reserve(count);
    memory::ready_for_writing(h.candidate_of.data(), count * sizeof(std::uint32_t));
    h.candidate_of.assign(count, 0);
    h.unpaired.reserve(h.candidates.size());
    for (std::size_t c = 0; c < h.candidates.size(); ++c) {
        h.candidate_of[h.candidates[c]] = static_cast<std::uint32_t>(c + 1);
        h.unpaired.push_back(h.classes[h.candidates[c]]);
    }
    pair_whole(book, h);
}

// A book this long is classified by this many threads at most, the calling one among
// them: the classification is what the first page of the whole book waits for once the
// book is built, and its slices do not depend on each other.
constexpr std::size_t kMostClassifyingThreads = 4;
constexpr std::size_t kSlicesPerThread = 8;

std::shared_ptr<const ClassifiedHistory> build(const Book& book) {
    auto h = std::make_shared<ClassifiedHistory>();
    const std::size_t count = book.ops.size();
    const classify::TextSet own = classify::own_identifiers(book);
    // The per-position lists are written whole: their pages are readied at once.
    h->classes.reserve(count);
    memory::ready_for_writing(h->classes.data(), count * sizeof(OpClass));
    h->classes.resize(count);
    Slices slices;
    slices.count = (count + kSlice - 1) / kSlice;
    std::vector<SliceFound> found(slices.count);
    {
        const std::size_t threads =
            std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostClassifyingThreads);
        const std::size_t helpers = std::min(threads - 1, slices.count / kSlicesPerThread);
        std::vector<std::exception_ptr> failed(helpers);
        std::vector<std::jthread> beside;
        beside.reserve(helpers);
        for (std::size_t t = 0; t < helpers; ++t) {
            try {
                beside.emplace_back([&, t] {
                    try {
                        classify_slices(book, own, slices, h->classes, found);
                    } catch (...) {
                        failed[t] = std::current_exception();
                        // The slices left are the others' to classify.
                    }
                });
            } catch (const std::system_error&) {
                break;  // no thread to spare: the others classify the rest
            }
        }
        classify_slices(book, own, slices, h->classes, found);
        for (std::jthread& thread : beside) thread.join();
        for (const std::exception_ptr& failure : failed)
            if (failure) std::rethrow_exception(failure);
    }
    for (const SliceFound& f : found) {
        h->candidates.insert(h->candidates.end(), f.candidates.begin(), f.candidates.end());
        h->pairing.insert(h->pairing.end(), f.pairing.begin(), f.pairing.end());
    }
    pair_found(book, *h);
    return h;
}

// `original`'s classification paired again under `book`'s rates, `book` being a copy
// of its book with other rates: only the pairing of conversions reads them.
std::shared_ptr<const ClassifiedHistory> paired_again(const Book& book, const ClassifiedHistory& original) {
    auto h = std::make_shared<ClassifiedHistory>();
    h->classes = original.classes;
    h->candidates = original.candidates;
    h->unpaired = original.unpaired;
    h->candidate_of = original.candidate_of;
    h->pairing = original.pairing;
    pair_whole(book, *h);
    return h;
}

}  // namespace

bool holds_all(const Book& book, Day start, Day end) {
    if (book.ops.empty()) return true;
    const std::shared_ptr<const BookExtent> extent = book::extent(book);
    return start <= extent->first && extent->last <= end;
}

std::shared_ptr<const ClassifiedHistory> history_for_groups(const Book& book) {
    if (!book.memo.classified_if_built())
        if (const std::shared_ptr<const Book> original = book.memo.rates_only_from()) return history_for_groups(*original);
    return history(book);
}

std::shared_ptr<const ClassifiedHistory> history(const Book& book) {
    return book.memo.classified([&](const Book* rates_only_from) {
        // The original's build may be under way on another thread: waiting for it costs
        // less than classifying again.
        if (rates_only_from) return paired_again(book, *history(*rates_only_from));
        return build(book);
    });
}

std::vector<LedgerOp> window(const Book& book, Day start, Day end) {
    if (holds_all(book, start, end)) return history(book)->listed(book);
    const Window w = window_of(book, nullptr, start, end);
    std::vector<LedgerOp> ops;
    ops.reserve(w.positions.size());
    if (const std::shared_ptr<const ClassifiedHistory> h = book.memo.classified_if_built()) {
        for (std::size_t p : w.positions) set_classification(ops.emplace_back(book.ops[p]), h->classes[p]);
        pair_window(book, *h, ops, w.positions);
    } else {
        // Before any view needed the whole book, a window classifies only its own copies:
        // an operation's group and category do not depend on the operations beside it.
        for (std::size_t p : w.positions) ops.push_back(book.ops[p]);
        std::vector<std::size_t> candidates;
        classify::classify(ops, book.owner, classify::own_identifiers(book), book.refund_parties, book.categories,
                           classify::Pairing::none, &candidates);
        std::vector<std::optional<UnpairedAnswer>> unpaired(ops.size());
        for (std::size_t i : candidates) unpaired[i] = unpaired_answer(ops[i]);
        pair_window(book, ops, w.positions, [&](std::size_t i) -> const UnpairedAnswer* {
            return unpaired[i] ? &*unpaired[i] : nullptr;
        });
    }
    ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(w.inside), ops.end());
    return ops;
}

std::shared_ptr<const std::vector<LedgerOp>> period(const Book& book, Day start, Day end) {
    return std::make_shared<const std::vector<LedgerOp>>(window(book, start, end));
}

In in_period(const Book& book, Day start, Day end) {
    if (!holds_all(book, start, end)) return In{period(book, start, end), &book, nullptr};
    return In{nullptr, &book, history(book)};
}

std::size_t count(const In& in) { return in.window ? in.window->size() : in.book->ops.size(); }

const LedgerOp& stored(const In& in, std::size_t i) { return in.window ? (*in.window)[i] : in.book->ops[i]; }

OpGroup group_of(const In& in, std::size_t i) { return in.window ? (*in.window)[i].group : in.whole->classes[i].group; }

std::optional<std::int64_t> pair_of(const In& in, std::size_t i) {
    return in.window ? (*in.window)[i].pair : in.whole->pairs[i];
}

const LedgerOp& at(const In& in, std::size_t i, LedgerOp& scratch) {
    if (in.window) return (*in.window)[i];
    scratch = in.book->ops[i];
    set_classification(scratch, in.whole->classes[i]);
    scratch.pair = in.whole->pairs[i];
    return scratch;
}

std::shared_ptr<const std::vector<LedgerOp>> period_for_groups(const Book& book, Day start, Day end) {
    if (!book.memo.classified_if_built())
        if (const std::shared_ptr<const Book> original = book.memo.rates_only_from())
            return period_for_groups(*original, start, end);
    return period(book, start, end);
}

std::vector<LedgerOp> paired_transfers(const Book& book, Day start, Day end) {
    const std::shared_ptr<const ClassifiedHistory> h = history(book);
    const Window w = window_of(book, &h->candidates, start, end);
    std::vector<LedgerOp> ops;
    ops.reserve(w.positions.size());
    for (std::size_t p : w.positions) ops.push_back(book.ops[p]);
    std::vector<std::size_t> all(ops.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    pairs::pair_transfers(ops, all);
    ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(w.inside), ops.end());
    std::erase_if(ops, [](const LedgerOp& op) { return op.group != OpGroup::transfer; });
    return ops;
}

namespace {

constexpr std::uint8_t kCandidate = 1;
constexpr std::uint8_t kPairingReads = 2;

}  // namespace

Ahead::Ahead(const Book& book)
    : book_(book),
      own_(classify::own_identifiers(book)),
      most_threads_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostClassifyingThreads) - 1) {}

Ahead::~Ahead() {
    drop();
    threads_.clear();
}

void Ahead::hand_out(const LedgerOp* first, std::size_t count) {
    waiting_.push_back(Slice{first + handed_, handed_, count});
    handed_ += count;
    if (idle_ > 0) {
        handed_out_.notify_one();
        return;
    }
    // A thread more only while the slices come faster than the threads take them.
    if (threads_.size() >= most_threads_) return;
    try {
        threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to spare: the reading one classifies what waits at its end.
    }
}

void Ahead::read(const std::vector<LedgerOp>& ops) {
    if (classes_.size() < ops.capacity()) {
        // No thread writes the places now: the room grows only after before_move.
        classes_.reserve(ops.capacity());
        memory::ready_for_writing(classes_.data(), ops.capacity() * sizeof(OpClass));
        classes_.resize(ops.capacity());
        marks_.resize(ops.capacity());
    }
    if (ops.size() - handed_ < kSlice) return;
    std::lock_guard lock(mutex_);
    if (stop_) return;
    hand_out(ops.data(), kSlice);
}

struct Ahead::Room {
    SliceRoom slice;
};

void Ahead::classify_waiting(std::unique_lock<std::mutex>& lock, Room& room) {
    while (!waiting_.empty()) {
        const Slice slice = waiting_.front();
        waiting_.pop_front();
        ++busy_;
        lock.unlock();
        bool classified = true;
        try {
            classify_slice(book_, own_, std::span(slice.first, slice.count), room.slice,
                           [&](std::size_t i, OpClass&& c, bool is_candidate, bool pairing_reads) {
                               classes_[slice.begin + i] = std::move(c);
                               marks_[slice.begin + i] = static_cast<std::uint8_t>(
                                   (is_candidate ? kCandidate : 0) | (pairing_reads ? kPairingReads : 0));
                           });
        } catch (...) {
            classified = false;  // the classification is then built after the load
        }
        lock.lock();
        failed_ = failed_ || !classified;
        --busy_;
    }
    if (busy_ == 0) done_.notify_all();
}

void Ahead::drain(std::unique_lock<std::mutex>& lock) {
    Room room;
    classify_waiting(lock, room);
    done_.wait(lock, [&] { return busy_ == 0; });
}

void Ahead::work() {
    Room room;  // the rules' answers of this thread's slices serve its next ones
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        handed_out_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        --idle_;
        if (stop_) return;
        classify_waiting(lock, room);
    }
}

void Ahead::before_move() {
    std::unique_lock lock(mutex_);
    drain(lock);
}

bool Ahead::finish(const std::vector<LedgerOp>& ops) {
    std::unique_lock lock(mutex_);
    if (stop_) return false;
    if (classes_.size() >= ops.size())
        while (handed_ < ops.size()) hand_out(ops.data(), std::min(kSlice, ops.size() - handed_));
    drain(lock);
    finished_ = !failed_ && handed_ == ops.size();
    return finished_;
}

void Ahead::reorder(const std::vector<std::uint32_t>& order) { order_ = order; }

void Ahead::drop() {
    {
        std::unique_lock lock(mutex_);
        stop_ = true;
        finished_ = false;
        waiting_.clear();
        done_.wait(lock, [&] { return busy_ == 0; });
    }
    handed_out_.notify_all();
}

void Ahead::keep(const Book& book) {
    {
        std::lock_guard lock(mutex_);
        if (!finished_ || handed_ != book.ops.size() || (!order_.empty() && order_.size() != handed_)) return;
    }
    // Finished: no thread touches the places any more. Read in book order, the classes
    // are the book's as they stand.
    const std::size_t count = book.ops.size();
    auto h = std::make_shared<ClassifiedHistory>();
    if (order_.empty()) {
        h->classes = std::move(classes_);
        h->classes.resize(count);
    } else {
        h->classes.reserve(count);
        memory::ready_for_writing(h->classes.data(), count * sizeof(OpClass));
        for (std::size_t p = 0; p < count; ++p) h->classes.push_back(std::move(classes_[order_[p]]));
    }
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t marks = marks_[order_.empty() ? p : order_[p]];
        if (marks & kCandidate) h->candidates.push_back(p);
        if (marks & kPairingReads) h->pairing.push_back(p);
    }
    pair_found(book, *h);
    book.memo.keep_classified(std::move(h));
}

}  // namespace korvelin::ledger::classified

namespace korvelin::ledger {

std::vector<LedgerOp> ClassifiedHistory::listed(const Book& book) const {
    std::vector<LedgerOp> listed;
    listed.reserve(book.ops.size());
    for (std::size_t p = 0; p < book.ops.size(); ++p) {
        LedgerOp& op = listed.emplace_back(book.ops[p]);
        classified::set_classification(op, classes[p]);
        op.pair = pairs[p];
    }
    return listed;
}

}  // namespace korvelin::ledger
