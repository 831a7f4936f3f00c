#pragma once
// The book: every stored operation with its party and cleaned text, the category
// directory with the parties' categories bound, and what the views need beside the
// operations. Built whole from one connection and one registry, then only read;
// the views take their operations classified from its memo (ledger/classified.hpp),
// and a preview under other categories classifies copies of its own.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "category/category.hpp"
#include "cbr/rates.hpp"
#include "ledger/op_group.hpp"
#include "ledger/shared_text.hpp"
#include "statement/op_kind.hpp"
#include "store/file_stamp.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::registry {
struct Registry;
}

namespace korvelin::ledger {

struct LedgerOp {
    // As stored.
    std::int64_t id = 0;
    SharedText account;  // folder "<банк>/<счёт>"
    SharedText contract;
    SharedText currency;
    Day book_date;
    Day date;
    std::optional<SharedText> time;
    Decimal amount;                    // scale 2, signed
    std::optional<Decimal> op_amount;  // scale 2
    std::optional<SharedText> op_currency;
    SharedText card;  // the card label: "…1234", "Анна …1234"; empty without a card
    SharedText kind_text;  // empty when none; kept as stored, known to the table or not
    std::optional<SharedText> doc_id;
    SharedText description;  // as in the statement
    SharedText fp;
    // Resolved at load.
    SharedText text;   // cleaned description
    SharedText party;  // empty when none
    // Filled on copies by classification.
    SharedText category;
    std::optional<std::string> category_code;
    OpGroup group = OpGroup::none;
    std::optional<std::int64_t> pair;
    bool category_party = false;
    bool category_manual = false;
    // Resolved at load: the kind `kind_text` names, none when empty or missing from the
    // table. Last, where the record has room for it.
    std::optional<statement::OpKind> kind;
};

struct PeriodReport;
struct Book;
struct ClassifiedHistory;
struct KeptFigures;
namespace balance {
struct BookSums;
}
namespace report {
struct KeptCoverage;
}

// How many days an operation's book date lies after its own date, least and most, over
// the whole book.
struct DateLags {
    long long least = 0;
    long long most = 0;
};

// The earliest and the latest own date of the book's operations and their currencies,
// ascending, each once; both dates are default days for an empty book.
struct BookExtent {
    Day first;
    Day last;
    std::vector<std::string> currencies;
};

// What is worked out from the whole book once and kept with it, built on first use:
// the whole book classified, the whole history's period report, the operations
// summed by day, the ids of the cancellations with their charges, the book's extent,
// the whole history's count of own transfers without a second side, the statements'
// spans and the rows the views read beside the book (read_once). A copy of a book
// starts with an empty memo, so an edited copy never sees what its original worked out;
// a moved book is the same book and keeps it.
class BookMemo {
public:
    BookMemo() {}
    BookMemo(const BookMemo&) {}
    BookMemo(BookMemo&& other) noexcept {
        std::lock_guard lock(other.mutex_);
        history_start_ = other.history_start_;
        history_end_ = other.history_end_;
        history_ = std::move(other.history_);
        std::lock_guard sums_lock(other.sums_mutex_);
        sums_ = std::move(other.sums_);
        days_as_stored_ = std::exchange(other.days_as_stored_, false);
        std::lock_guard classified_lock(other.classified_mutex_);
        classified_ = std::move(other.classified_);
        rates_only_from_ = std::move(other.rates_only_from_);
        std::lock_guard lags_lock(other.lags_mutex_);
        lags_ = std::exchange(other.lags_, std::nullopt);
        std::lock_guard cancelled_lock(other.cancelled_mutex_);
        cancelled_ = std::move(other.cancelled_);
        std::lock_guard extent_lock(other.extent_mutex_);
        extent_ = std::move(other.extent_);
        std::lock_guard unpaired_lock(other.unpaired_mutex_);
        unpaired_total_ = std::exchange(other.unpaired_total_, std::nullopt);
        std::lock_guard coverage_lock(other.coverage_mutex_);
        coverage_ = std::move(other.coverage_);
        std::lock_guard read_lock(other.read_mutex_);
        read_ = std::move(other.read_);
    }
    BookMemo& operator=(const BookMemo&) {
        std::lock_guard lock(mutex_);
        history_.reset();
        std::lock_guard sums_lock(sums_mutex_);
        sums_.reset();
        days_as_stored_ = false;
        std::lock_guard classified_lock(classified_mutex_);
        classified_.reset();
        rates_only_from_.reset();
        std::lock_guard lags_lock(lags_mutex_);
        lags_.reset();
        std::lock_guard cancelled_lock(cancelled_mutex_);
        cancelled_.reset();
        std::lock_guard extent_lock(extent_mutex_);
        extent_.reset();
        std::lock_guard unpaired_lock(unpaired_mutex_);
        unpaired_total_.reset();
        std::lock_guard coverage_lock(coverage_mutex_);
        coverage_.reset();
        std::lock_guard read_lock(read_mutex_);
        read_.clear();
        return *this;
    }

    // The report kept for exactly [start, end], or null; `build` fills it otherwise.
    template <class Build>
    auto history(Day start, Day end, Build&& build) -> decltype(build()) {
        std::lock_guard lock(mutex_);
        if (history_ && history_start_ == start && history_end_ == end) return history_;
        auto built = build();
        if (built) {
            history_ = *built;
            history_start_ = start;
            history_end_ = end;
        }
        return built;
    }

    // The sums by day, built once by `build`; null when the book's days may not stand
    // for the stored texts. Their own lock: they are made beside the history's build.
    template <class Build>
    std::shared_ptr<const balance::BookSums> sums(Build&& build) {
        std::lock_guard lock(sums_mutex_);
        if (!days_as_stored_) return nullptr;
        if (!sums_) sums_ = build();
        return sums_;
    }

    // The sums when built, else null; and sums built for the same operations elsewhere.
    std::shared_ptr<const balance::BookSums> sums_if_built() const {
        std::lock_guard lock(sums_mutex_);
        return sums_;
    }
    void keep_sums(std::shared_ptr<const balance::BookSums> sums) {
        std::lock_guard lock(sums_mutex_);
        if (days_as_stored_ && !sums_) sums_ = std::move(sums);
    }

    // The whole book classified, built once by `build(rates_only_from)`; once built,
    // the book it was taken from is let go. Its own locks: the history's build asks for
    // it while holding the other, and a build under way holds back other builds but not
    // `classified_if_built`, so that a window classifies its own operations meanwhile.
    template <class Build>
    std::shared_ptr<const ClassifiedHistory> classified(Build&& build) {
        std::lock_guard building(classified_build_mutex_);
        std::shared_ptr<const Book> rates_only_from;
        {
            std::lock_guard lock(classified_mutex_);
            if (classified_) return classified_;
            rates_only_from = rates_only_from_;
        }
        std::shared_ptr<const ClassifiedHistory> built = build(rates_only_from.get());
        std::lock_guard lock(classified_mutex_);
        classified_ = built;
        rates_only_from_.reset();
        return built;
    }
    // The whole book classified as its load found it, kept unless built already.
    void keep_classified(std::shared_ptr<const ClassifiedHistory> classified) {
        std::lock_guard lock(classified_mutex_);
        if (!classified_) classified_ = std::move(classified);
    }
    // The lags of the book's dates, found once by `find`: null inside when the book is
    // not in book-date order.
    template <class Find>
    std::optional<DateLags> date_lags(Find&& find) {
        std::lock_guard lock(lags_mutex_);
        if (!lags_) lags_ = find();
        return *lags_;
    }

    // The ids of the cancellations and their charges, found once by `find`. They read
    // neither the rates nor the categories.
    template <class Find>
    std::shared_ptr<const std::unordered_set<std::int64_t>> cancelled(Find&& find) {
        std::lock_guard lock(cancelled_mutex_);
        if (!cancelled_) cancelled_ = find();
        return cancelled_;
    }
    std::shared_ptr<const std::unordered_set<std::int64_t>> cancelled_if_built() const {
        std::lock_guard lock(cancelled_mutex_);
        return cancelled_;
    }
    void keep_cancelled(std::shared_ptr<const std::unordered_set<std::int64_t>> cancelled) {
        std::lock_guard lock(cancelled_mutex_);
        if (!cancelled_) cancelled_ = std::move(cancelled);
    }

    // The book's extent, found once by `find`.
    template <class Find>
    std::shared_ptr<const BookExtent> extent(Find&& find) {
        std::lock_guard lock(extent_mutex_);
        if (!extent_) extent_ = find();
        return extent_;
    }
    // The own transfers without a second side over the whole history, counted once by
    // `count`: which ones stand unpaired does not read the rates. Its own lock: the
    // count asks for the extent and the classification.
    template <class Count>
    std::uint64_t unpaired_total(Count&& count) {
        std::lock_guard lock(unpaired_mutex_);
        if (!unpaired_total_) unpaired_total_ = count();
        return *unpaired_total_;
    }

    // The statements' spans as read beside the book, kept once `read` gives them: the
    // book is built again after any write, statements included. A failed read is not
    // kept, so each asker meets its failure.
    template <class Read>
    auto coverage(Read&& read) -> decltype(read()) {
        std::lock_guard lock(coverage_mutex_);
        if (coverage_) return coverage_;
        auto built = read();
        if (built) coverage_ = *built;
        return built;
    }

    // Rows read from the database beside the book, or what is worked out from them and
    // the book alone, kept by their type and `key` (an account, a contract; "" for a
    // whole table) once `read` gives them, so that a view asked again reads none of
    // them: the book is built again after any write. `read` must read what the book was
    // built from, as the cached book's reader does. It runs outside the lock, so that it
    // may ask for other rows kept here (never its own slot). A read of a slot already
    // under way is waited for, not done again beside it: work begun ahead of a view
    // serves the view. A failed read is not kept, so each asker meets its failure: those
    // that waited read it themselves.
    template <class Kept, class Read>
    Result<std::shared_ptr<const Kept>> read_once(std::string_view key, Read&& read) {
        auto slot = std::pair(std::type_index(typeid(Kept)), std::string(key));
        {
            std::unique_lock lock(read_mutex_);
            for (;;) {
                if (const auto found = read_.find(slot); found != read_.end())
                    return std::static_pointer_cast<const Kept>(found->second);
                if (!reading_.contains(slot)) break;
                read_done_.wait(lock);
            }
            reading_.insert(slot);
        }
        // Whatever way the read ends, those waiting for it look again.
        struct Done {
            BookMemo& memo;
            const std::pair<std::type_index, std::string>& slot;
            ~Done() {
                {
                    std::lock_guard lock(memo.read_mutex_);
                    memo.reading_.erase(slot);
                }
                memo.read_done_.notify_all();
            }
        } done{*this, slot};
        Result<Kept> built = read();
        if (!built) return std::move(built).take_error();
        std::shared_ptr<const void> kept = std::make_shared<const Kept>(std::move(*built));
        std::lock_guard lock(read_mutex_);
        return std::static_pointer_cast<const Kept>(read_.emplace(slot, std::move(kept)).first->second);
    }

    // What the slot keeps, or null while nothing is (a read under way is not waited for).
    template <class Kept>
    std::shared_ptr<const Kept> kept_if_read(std::string_view key) {
        std::lock_guard lock(read_mutex_);
        const auto found = read_.find(std::pair(std::type_index(typeid(Kept)), std::string(key)));
        return found == read_.end() ? nullptr : std::static_pointer_cast<const Kept>(found->second);
    }

    // The book this one copies with other rates: its classification, which does not
    // read the rates, serves this one's until this one has built its own.
    void set_rates_only_from(std::shared_ptr<const Book> original) {
        std::lock_guard lock(classified_mutex_);
        if (!classified_) rates_only_from_ = std::move(original);
    }
    // The book this one copies with other rates until this one's classification is
    // built, else null.
    std::shared_ptr<const Book> rates_only_from() {
        std::lock_guard lock(classified_mutex_);
        return rates_only_from_;
    }
    // The whole book classified when some view has built it already, else null.
    std::shared_ptr<const ClassifiedHistory> classified_if_built() {
        std::lock_guard lock(classified_mutex_);
        return classified_;
    }

    // Set by the load when every operation's date and book date was stored as the
    // text its day prints as.
    void set_days_as_stored() {
        std::lock_guard lock(sums_mutex_);
        days_as_stored_ = true;
    }
    bool days_as_stored() const {
        std::lock_guard lock(sums_mutex_);
        return days_as_stored_;
    }

private:
    std::mutex mutex_;
    Day history_start_;
    Day history_end_;
    std::shared_ptr<const PeriodReport> history_;
    mutable std::mutex sums_mutex_;
    std::shared_ptr<const balance::BookSums> sums_;
    bool days_as_stored_ = false;
    std::mutex classified_build_mutex_;
    std::mutex classified_mutex_;
    std::shared_ptr<const ClassifiedHistory> classified_;
    std::shared_ptr<const Book> rates_only_from_;
    std::mutex lags_mutex_;
    std::optional<std::optional<DateLags>> lags_;
    mutable std::mutex cancelled_mutex_;
    std::shared_ptr<const std::unordered_set<std::int64_t>> cancelled_;
    std::mutex extent_mutex_;
    std::shared_ptr<const BookExtent> extent_;
    std::mutex unpaired_mutex_;
    std::optional<std::uint64_t> unpaired_total_;
    std::mutex coverage_mutex_;
    std::shared_ptr<const report::KeptCoverage> coverage_;
    std::mutex read_mutex_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> read_;
    std::set<std::pair<std::type_index, std::string>> reading_;  // slots whose read is under way
    std::condition_variable read_done_;
};

struct Book {
    std::vector<LedgerOp> ops;  // by book_date, then id
    std::string owner;          // "Личный" when the registry has none
    category::Categories categories;
    std::set<std::string, std::less<>> refund_parties;
    std::map<std::string, std::string, std::less<>> account_names;  // folder -> name
    std::map<std::string, std::string, std::less<>> own_parties;    // untracked label -> bank ("" when none)
    cbr::CbrRates rates;
    mutable BookMemo memo;
    // The database file as the load found it before reading (none when not taken): what
    // figures worked out from this book stand for (kept_figures.hpp).
    std::optional<store::FileStamp> read_at;
    // A window's book (book::load_window): what it takes of the whole history.
    std::shared_ptr<const KeptFigures> kept;
};

namespace book {

inline constexpr std::string_view kDefaultOwner = "Личный";

struct Resolved {
    std::string text;
    std::string party;  // empty when none
};

// The whole book; the first failure ends it and no partial book is left.
Result<Book> load(store::Connection& db, const registry::Registry& registry);
// How far before a window the central bank's rates are read: an operation booked within
// it is valued at its own day's rate.
inline constexpr long long kWindowRatesDays = 400;
// The book of the operations made or booked within [from, to] alone, of the accounts
// `kept` names; all else read as `load` reads it, its extent and its count of unpaired
// own transfers the whole book's as `kept` gives them. Only for a database `kept`
// stands for (its stamp matches under the same read transaction), whose every day is
// stored as a YYYY-MM-DD. It keeps no sums by day, so the balances it serves read the
// database. A view over [from + margin, to - margin] answers from it what it answers
// from the whole book when nothing it reads of the operations reaches past its margins.
Result<Book> load_window(store::Connection& db, const registry::Registry& registry, Day from, Day to,
                         std::shared_ptr<const KeptFigures> kept);
// A copy of `book` with the central bank's rates read again: the book afresh when only
// the rates were written since it was built. Its memo starts empty but for what does
// not read the rates: the sums by day and the cancel set when `book` has them, and the
// classification, taken from `book` on first use and paired under the new rates.
Result<Book> with_rates_read_again(store::Connection& db, std::shared_ptr<const Book> book);
Result<std::map<std::string, std::string, std::less<>>> account_names(store::Connection& db);
// Kept in the book's memo.
std::shared_ptr<const BookExtent> extent(const Book& book);

// The cleaned text and the party of one description. `own_account_name` is the name
// of the operation's account ("" when unknown): an alias of the account itself never
// names the party of its own operations.
Resolved resolve_party(const registry::Registry& registry, std::string_view description,
                       std::string_view own_account_name);
// "…{tail}" or "{holder} …{tail}" by the last four characters; "" for no card.
std::string card_label(const registry::Registry& registry, std::optional<std::string_view> card);
// One masked card number, by its last four digits: "карта {label}".
std::string replace_card(const registry::Registry& registry, std::string_view tail);
// Binds the party to the first category of that exact name; nothing when none has it.
void bind_party_category(category::Categories& categories, std::string_view party_label,
                         std::string_view category_name);

}  // namespace book
}  // namespace korvelin::ledger
