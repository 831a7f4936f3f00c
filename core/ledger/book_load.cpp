// Reading the stored operations into the book's records: each row's cells, the texts
// shared between rows, the descriptions resolved once, and the rows put in book order.
#include "ledger/book_load.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/memory.hpp"
#include "base/text_hash.hpp"
#include "notation/day.hpp"
#include "ledger/classified.hpp"
#include "ledger/resolve.hpp"
#include "ledger/text_table.hpp"
#include "registry/registry.hpp"
#include "store/sqlite.hpp"

namespace korvelin::ledger::book {
namespace {


// The book's order. Sorting whole rows makes SQLite spill them to a temporary file,
// so the load reads the rows by id (the table's own order, no sort) and sorts in
// memory; the ordered query serves whenever that could differ from it.
constexpr std::string_view kOperationsSql =
    "SELECT id, account, contract, currency, book_date, date, time, amount, op_amount, op_currency, card, kind, "
    "doc_id, description, fp FROM operation ORDER BY book_date, id";
// Those made or booked within two days, found by each account's two indexes (one OR of
// both would scan the table), the accounts bound from ?3 on. Only for days stored as
// YYYY-MM-DD, whose texts sort as the days do.
std::string operations_within_sql(std::size_t accounts) {
    std::string list;
    for (std::size_t i = 0; i < accounts; ++i) list += (i ? ", ?" : "?") + std::to_string(i + 3);
    return "SELECT id, account, contract, currency, book_date, date, time, amount, op_amount, op_currency, card, "
           "kind, doc_id, description, fp FROM operation WHERE id IN ("
           "SELECT id FROM operation WHERE account IN (" + list + ") AND date >= ?1 AND date <= ?2 UNION ALL "
           "SELECT id FROM operation WHERE account IN (" + list + ") AND book_date >= ?1 AND book_date <= ?2) "
           "ORDER BY book_date, id";
}
constexpr std::string_view kOperationsByIdSql =
    "SELECT id, account, contract, currency, book_date, date, time, amount, op_amount, op_currency, card, kind, "
    "doc_id, description, fp FROM operation ORDER BY id";

// One shared copy of each repeated text (accounts, contracts, kinds, card labels).
class Interned {
public:
    SharedText get(std::string_view text) {
        return texts_.get(text, [&] { return SharedText::lasting(text); });
    }
    // The same, `last` holding the text met last in the same column.
    SharedText get(std::string_view text, SharedText& last) {
        if (!last.empty() && text == last.view()) return last;
        last = get(text);
        return last;
    }

private:
    TextTable<SharedText> texts_;
};

// An account folder as the operations name it: its shared text and the slot of its
// account name. Accounts of the same name share the slot, since the party depends on
// the name only.
struct AccountSlot {
    SharedText folder;
    std::size_t name_slot = 0;
};

// One description as resolved under one directory, shared by every book built with it.
struct DescriptionEntry {
    SharedText description;
    SharedText text;
    Resolution resolution;
};
using Descriptions = TextMap<std::shared_ptr<const DescriptionEntry>>;

// The descriptions of the last book and the directory they were resolved under: the
// next book of the same directory (after an import or an edit elsewhere) resolves only
// the descriptions it has not met. The resolution depends on the aliases in their order
// and on the cards only; equal compiled patterns are one shared object, and holding
// them here keeps their addresses from being reused.
struct LastResolved {
    std::vector<registry::RegistryAlias> aliases;
    std::map<std::string, std::string, std::less<>> cards;
    Descriptions descriptions;
};

bool same_directory(const LastResolved& last, const registry::Registry& registry) {
    if (last.aliases.size() != registry.aliases.size() || last.cards != registry.cards) return false;
    for (std::size_t i = 0; i < last.aliases.size(); ++i) {
        if (last.aliases[i].pattern != registry.aliases[i].pattern) return false;
        if (last.aliases[i].label != registry.aliases[i].label) return false;
    }
    return true;
}

class LastResolvedSlot {
public:
    std::shared_ptr<const LastResolved> of(const registry::Registry& registry) {
        std::lock_guard lock(mutex_);
        if (last_ && same_directory(*last_, registry)) return last_;
        return nullptr;
    }
    void keep(std::shared_ptr<const LastResolved> last) {
        std::lock_guard lock(mutex_);
        last_ = std::move(last);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const LastResolved> last_;
};

// One for the process, not a program's: what it keeps is found only by the directory's own
// aliases and cards, which it holds, so whatever program or data folder asks, it gives
// what resolving afresh gives.
LastResolvedSlot& last_resolved() {
    static LastResolvedSlot slot;
    return slot;
}

// Descriptions repeat heavily: each one is resolved once per directory, its party
// chosen once per account name, and its operations share the texts.
class ResolveMemo {
public:
    explicit ResolveMemo(const registry::Registry& registry)
        : registry_(registry), previous_(last_resolved().of(registry)) {}

    struct Answer {
        const DescriptionEntry& texts;
        const SharedText& party;
    };

    Answer get(std::string_view description, std::size_t name_slot, const std::string& own_account_name) {
        Entry& entry = by_description_.get(description, [&] { return Entry{resolved(description), {}}; });
        if (entry.by_name.size() <= name_slot) entry.by_name.resize(name_slot + 1);
        std::optional<SharedText>& party = entry.by_name[name_slot];
        if (!party) party = parties_.get(pick_party(registry_, entry.resolved->resolution, own_account_name));
        return Answer{*entry.resolved, *party};
    }

    // Leaves this book's descriptions for the next book; the last book's serve as they
    // are when this one met none they lack.
    void keep() const {
        if (previous_ && !resolved_any_) return;
        auto last = std::make_shared<LastResolved>();
        last->aliases = registry_.aliases;
        last->cards = registry_.cards;
        last->descriptions.reserve(by_description_.size());
        for (const auto& [description, entry] : by_description_.entries())
            last->descriptions.emplace(description, entry.resolved);
        last_resolved().keep(std::move(last));
    }

private:
    struct Entry {
        std::shared_ptr<const DescriptionEntry> resolved;
        std::vector<std::optional<SharedText>> by_name;  // account name slot -> party
    };

    std::shared_ptr<const DescriptionEntry> resolved(std::string_view description) {
        if (previous_) {
            auto found = previous_->descriptions.find(description);
            if (found != previous_->descriptions.end()) return found->second;
        }
        resolved_any_ = true;
        Resolution resolution = resolve_text(registry_, description);
        SharedText text = SharedText::lasting(resolution.text);
        return std::make_shared<const DescriptionEntry>(
            DescriptionEntry{SharedText::lasting(description), std::move(text), std::move(resolution)});
    }

    const registry::Registry& registry_;
    const std::shared_ptr<const LastResolved> previous_;
    bool resolved_any_ = false;
    TextTable<Entry> by_description_;
    Interned parties_;
};

// A book date whose text orders as the day does ("YYYY-MM-DD"), as the number
// YYYYMMDD; nullopt for any other text.
std::optional<std::uint32_t> iso_day_key(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7) continue;
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        key = key * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    return key;
}

// A stored day: the plain "YYYY-MM-DD" read directly, any other text through the
// parser, which also words the failure; `as_stored` is cleared by a day that does not
// print back as its text.
Result<Day> stored_day(std::string_view text, bool& as_stored) {
    if (const auto key = iso_day_key(text)) {
        const Day d = day::from_ymd(static_cast<int>(*key / 10000), *key / 100 % 100, *key % 100);
        if (d.ok() && static_cast<int>(d.year()) >= day::kFirstYear) return d;
    }
    as_stored = false;
    return notation::parse_day(text);
}

// The columns of one operation row, in the order of the queries; the texts live until
// the next step.
struct OpRow {
    std::int64_t id = 0;
    std::string_view account;
    std::string_view contract;
    std::string_view currency;
    std::string_view book_date;
    std::string_view date;
    std::optional<std::string_view> time;
    std::int64_t amount = 0;
    std::optional<std::int64_t> op_amount;
    std::optional<std::string_view> op_currency;
    std::optional<std::string_view> card;
    std::optional<std::string_view> kind;
    std::optional<std::string_view> doc_id;
    std::string_view description;
    std::string_view fp;
};

// The row read column by column through the checked reads, whose failure names the
// first column of the wrong kind.
Result<OpRow> checked_row(const store::Statement& row) {
    OpRow r;
    KRV_TRY(r.id, row.get<std::int64_t>(0));
    KRV_TRY(r.account, row.get<std::string_view>(1));
    KRV_TRY(r.contract, row.get<std::string_view>(2));
    KRV_TRY(r.currency, row.get<std::string_view>(3));
    KRV_TRY(r.book_date, row.get<std::string_view>(4));
    KRV_TRY(r.date, row.get<std::string_view>(5));
    KRV_TRY(r.time, row.get<std::optional<std::string_view>>(6));
    KRV_TRY(r.amount, row.get<std::int64_t>(7));
    KRV_TRY(r.op_amount, row.get<std::optional<std::int64_t>>(8));
    KRV_TRY(r.op_currency, row.get<std::optional<std::string_view>>(9));
    KRV_TRY(r.card, row.get<std::optional<std::string_view>>(10));
    KRV_TRY(r.kind, row.get<std::optional<std::string_view>>(11));
    KRV_TRY(r.doc_id, row.get<std::optional<std::string_view>>(12));
    KRV_TRY(r.description, row.get<std::string_view>(13));
    KRV_TRY(r.fp, row.get<std::string_view>(14));
    return r;
}

// The row read cell by cell without the checks into `r`, every field assigned; false
// when some cell is not of its column's kind, which stored rows never are.
bool read_plain_row(const store::Statement& row, OpRow& r) {
    using Kind = store::Statement::CellKind;
    bool ok = true;
    auto integer = [&](int column) {
        const auto cell = row.cell(column);
        ok = ok && cell.kind == Kind::integer;
        return cell.integer;
    };
    auto text = [&](int column) {
        const auto cell = row.cell(column);
        ok = ok && cell.kind == Kind::text;
        return cell.text;
    };
    auto optional_integer = [&](int column) -> std::optional<std::int64_t> {
        const auto cell = row.cell(column);
        ok = ok && (cell.kind == Kind::integer || cell.kind == Kind::null);
        if (cell.kind != Kind::integer) return std::nullopt;
        return cell.integer;
    };
    auto optional_text = [&](int column) -> std::optional<std::string_view> {
        const auto cell = row.cell(column);
        ok = ok && (cell.kind == Kind::text || cell.kind == Kind::null);
        if (cell.kind != Kind::text) return std::nullopt;
        return cell.text;
    };
    r.id = integer(0);
    r.account = text(1);
    r.contract = text(2);
    r.currency = text(3);
    r.book_date = text(4);
    r.date = text(5);
    r.time = optional_text(6);
    r.amount = integer(7);
    r.op_amount = optional_integer(8);
    r.op_currency = optional_text(9);
    r.card = optional_text(10);
    r.kind = optional_text(11);
    r.doc_id = optional_text(12);
    r.description = text(13);
    r.fp = text(14);
    return ok;
}

// The row into `r` through the plain reads when they serve, else through the checked ones.
Status read_row(const store::Statement& row, OpRow& r) {
    if (read_plain_row(row, r)) return {};
    KRV_TRY(r, checked_row(row));
    return {};
}

// Turns rows into operations; the texts it shares outlive any one query.
class OpReader {
public:
    OpReader(const registry::Registry& registry, const std::map<std::string, std::string, std::less<>>& names)
        : registry_(registry), names_(names), memo_(registry) {}

    // Adds the operation of one row to `ops`, built in place with every field given in
    // the record's order. The failures, and their order inside one row, are those of
    // reading the columns, then the book date, then the date.
    Status read(const OpRow& row, std::vector<LedgerOp>& ops) {
        const auto& [id, account, contract, currency, book_date, date, time, amount, op_amount, op_currency, card, kind,
                     doc_id, description, fp] = row;
        const AccountSlot& slot = account_slot(account);
        const ResolveMemo::Answer resolved = memo_.get(description, slot.name_slot, *names_by_slot_[slot.name_slot]);
        KRV_TRY(Day book_day, stored_day(book_date, days_as_stored_));
        KRV_TRY(Day op_day, stored_day(date, days_as_stored_));
        const KindEntry* kind_entry = kind ? &kind_of(*kind) : nullptr;

        ops.emplace_back(id, slot.folder, interned_.get(contract, last_contract_),
                         interned_.get(currency, last_currency_), book_day, op_day,
                         time ? std::optional<SharedText>(interned_.get(*time)) : std::nullopt,
                         Decimal::from_kopecks(amount),
                         op_amount ? std::optional<Decimal>(Decimal::from_kopecks(*op_amount)) : std::nullopt,
                         op_currency ? std::optional<SharedText>(interned_.get(*op_currency)) : std::nullopt,
                         card && !card->empty() ? card_label_of(*card) : SharedText(),
                         kind_entry ? kind_entry->text : SharedText(),
                         doc_id ? std::optional<SharedText>(one_row_.add(*doc_id)) : std::nullopt,
                         resolved.texts.description, one_row_.add(fp), resolved.texts.text, resolved.party,
                         SharedText(), std::nullopt, OpGroup::none, std::nullopt, false, false,
                         kind_entry ? kind_entry->kind : std::nullopt);
        return {};
    }

    void keep_resolved() const { memo_.keep(); }
    // Every day read so far prints back as its stored text.
    bool days_as_stored() const { return days_as_stored_; }

private:
    const AccountSlot& account_slot(std::string_view account) {
        if (last_slot_ && account == last_slot_->folder.view()) return *last_slot_;
        last_slot_ = &find_slot(account);
        return *last_slot_;
    }

    const AccountSlot& find_slot(std::string_view account) {
        return accounts_.get(account, [&] {
            static const std::string kNoName;
            const auto name = names_.find(account);
            const std::string& own_name = name == names_.end() ? kNoName : name->second;
            auto [named, added] = name_slots_.try_emplace(own_name, names_by_slot_.size());
            if (added) names_by_slot_.push_back(&own_name);
            return AccountSlot{interned_.get(account), named->second};
        });
    }

    // A stored kind text, shared, and the kind it names: worked out once per text.
    struct KindEntry {
        SharedText text;
        std::optional<statement::OpKind> kind;
    };
    const KindEntry& kind_of(std::string_view text) {
        if (last_kind_ && text == last_kind_->text.view()) return *last_kind_;
        last_kind_ = &kinds_.get(text, [&] { return KindEntry{interned_.get(text), statement::op_kind_of(text)}; });
        return *last_kind_;
    }

    SharedText card_label_of(std::string_view card) {
        return card_labels_.get(card, [&] { return interned_.get(card_label(registry_, card)); });
    }

    const registry::Registry& registry_;
    const std::map<std::string, std::string, std::less<>>& names_;
    ResolveMemo memo_;
    Interned interned_;
    TextTable<AccountSlot> accounts_;
    TextMap<std::size_t> name_slots_;                   // account name -> slot
    std::vector<const std::string*> names_by_slot_;  // slot -> account name
    TextTable<SharedText> card_labels_;
    TextTable<KindEntry> kinds_;
    SharedText::Bundler one_row_;  // the texts each row has its own of
    // Rows of one statement repeat these: the last one serves without a look-up.
    const AccountSlot* last_slot_ = nullptr;
    SharedText last_contract_;
    SharedText last_currency_;
    const KindEntry* last_kind_ = nullptr;
    bool days_as_stored_ = true;
};

// The places of rows read in id order once put in book order, (book date, id): a
// stable counting sort by day keeps each day's rows in id order. Days spread far wider
// than the rows (a stray year) are sorted by comparison instead.
std::vector<std::uint32_t> book_order(const std::vector<std::uint32_t>& days) {
    std::vector<std::uint32_t> order(days.size());
    if (days.empty()) return order;
    const auto [low, high] = std::minmax_element(days.begin(), days.end());
    const std::uint32_t first = *low;
    const std::size_t span = static_cast<std::size_t>(*high - first) + 1;
    if (span > 4 * days.size() + 4096) {
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return days[a] < days[b]; });
        return order;
    }
    std::vector<std::uint32_t> next(span + 1, 0);  // first place of each day
    for (const std::uint32_t day : days) ++next[day - first + 1];
    for (std::size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
    for (std::uint32_t i = 0; i < days.size(); ++i) order[next[days[i] - first]++] = i;
    return order;
}

// The room to reserve for the operations: the largest id bounds their count and costs one
// step down the table's tree (no walk over its pages); room beyond the rows is never
// touched, so it costs no memory. None when the table is empty or the ids run far wider.
std::size_t room_for_operations(store::Connection& db) {
    constexpr std::int64_t kMostReserved = std::int64_t{1} << 22;
    auto stmt = db.prepare("SELECT max(id) FROM operation");
    if (!stmt) return 0;
    auto row = stmt->step();
    if (!row || !*row) return 0;
    const auto top = stmt->cell(0);
    if (top.kind != store::Statement::CellKind::integer || top.integer <= 0 || top.integer > kMostReserved) return 0;
    return static_cast<std::size_t>(top.integer);
}

// Faults in the room reserved for the operations a few megabytes ahead of the rows
// being read: one call costs far less than a fault for every 4 KiB page written, and
// the room beyond the rows stays untouched. Only a hint; where the kernel refuses it,
// the pages fault in as they are written.
class RoomAhead {
public:
    explicit RoomAhead(const std::vector<LedgerOp>& ops) : ops_(ops) {}

    // Before the row that goes to `ops_[row]`, within the room reserved.
    void before(std::size_t row) {
        if (row < next_ || row >= ops_.capacity()) return;
        if (row == 0) memory::advise_huge_pages(ops_.data(), ops_.capacity() * sizeof(LedgerOp));
        constexpr std::uintptr_t kAhead = std::uintptr_t{4} << 20;
        static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto base = reinterpret_cast<std::uintptr_t>(ops_.data());
        const std::uintptr_t at = (base + row * sizeof(LedgerOp)) & ~(page - 1);
        const std::uintptr_t end = (base + ops_.capacity() * sizeof(LedgerOp)) & ~(page - 1);
        const std::uintptr_t until = std::min(at + kAhead, end);
        if (until <= at) {
            next_ = ops_.capacity();
            return;
        }
        ::madvise(reinterpret_cast<void*>(at), until - at, MADV_POPULATE_WRITE);
        next_ = (until - base) / sizeof(LedgerOp);
    }

private:
    const std::vector<LedgerOp>& ops_;
    std::size_t next_ = 0;  // the first row not faulted in yet
};

// Asks for the cache lines of `op` ahead of writing them.
void prefetch(const LedgerOp& op) {
    const char* bytes = reinterpret_cast<const char*>(&op);
    for (std::size_t at = 0; at < sizeof(LedgerOp); at += 64) __builtin_prefetch(bytes + at, 1);
}

// Puts `ops` in the order `order` names (place -> index in `ops`), moving each operation
// once along the cycles of the permutation: no second array of operations. `order` is
// used up.
void put_in_order(std::vector<LedgerOp>& ops, std::vector<std::uint32_t>& order) {
    // A cycle jumps about the array, so the source a few moves on is fetched while this
    // one moves; every place ahead of the one being filled still holds its source.
    constexpr int kAhead = 6;
    for (std::uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        LedgerOp first = std::move(ops[start]);
        std::uint32_t place = start;
        std::uint32_t ahead = order[start];  // start once the cycle ends sooner
        for (int step = 1; step < kAhead && ahead != start; ++step) ahead = order[ahead];
        for (;;) {
            const std::uint32_t from = order[place];
            order[place] = place;
            if (from == start) {
                ops[place] = std::move(first);
                break;
            }
            if (ahead != start) {
                ahead = order[ahead];
                if (ahead != start) prefetch(ops[ahead]);
            }
            ops[place] = std::move(ops[from]);
            place = from;
        }
    }
}

// Rows handed from the thread that steps the query to the one that makes them
// operations: stepping and reading the cells, and making the operation, each take about
// half of a row's time. A batch's rows view the texts copied into it.
struct RowBatch {
    std::vector<OpRow> rows;
    std::string texts;
    std::vector<std::size_t> starts;  // of each text in `texts`, in the order copied
};
// A batch ends at this many rows, or once its texts pass this many bytes: what waits
// between the threads stays within kMostBatchesAhead of them, whatever the rows hold.
constexpr std::size_t kRowBatch = 256;
constexpr std::size_t kBatchTextBytes = std::size_t{1} << 20;
constexpr std::size_t kMostBatchesAhead = 16;

// Each text of `r`, in one order.
template <class F>
void each_text(OpRow& r, F&& f) {
    for (std::string_view* text : {&r.account, &r.contract, &r.currency, &r.book_date, &r.date}) f(*text);
    for (std::optional<std::string_view>* text : {&r.time, &r.op_currency, &r.card, &r.kind, &r.doc_id})
        if (*text) f(**text);
    f(r.description);
    f(r.fp);
}

// `row` added to `batch`, its texts copied; they are viewed once the batch is full (settle).
void hold(RowBatch& batch, const OpRow& row) {
    OpRow& held = batch.rows.emplace_back(row);
    each_text(held, [&](std::string_view text) {
        batch.starts.push_back(batch.texts.size());
        batch.texts.append(text);
    });
}

void settle(RowBatch& batch) {
    std::size_t next = 0;
    for (OpRow& row : batch.rows)
        each_text(row, [&](std::string_view& text) {
            text = std::string_view(batch.texts.data() + batch.starts[next++], text.size());
        });
}

// The batches between the two threads, at most kMostBatchesAhead waiting; a spent batch
// goes back to the stepping thread with its room.
class RowQueue {
public:
    // The stepping thread: a batch to fill, or nullopt once the taking thread has failed.
    std::optional<RowBatch> empty_batch() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || full_.size() < kMostBatchesAhead; });
        if (failed_) return std::nullopt;
        if (spent_.empty()) return RowBatch{};
        RowBatch batch = std::move(spent_.back());
        spent_.pop_back();
        return batch;
    }
    void put(RowBatch batch) {
        std::lock_guard lock(mutex_);
        full_.push_back(std::move(batch));
        changed_.notify_all();
    }
    // No more batches: every row stepped (`all`), or the stepping stopped; the first
    // call holds.
    void end(bool all) {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        ended_ = true;
        all_ = all;
        changed_.notify_all();
    }
    // The taking thread: the next batch, or nullopt once none is left.
    std::optional<RowBatch> take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_ || !full_.empty(); });
        if (full_.empty()) return std::nullopt;
        RowBatch batch = std::move(full_.front());
        full_.pop_front();
        changed_.notify_all();
        return batch;
    }
    void give_back(RowBatch batch) {
        batch.rows.clear();
        batch.texts.clear();
        batch.starts.clear();
        std::lock_guard lock(mutex_);
        spent_.push_back(std::move(batch));
    }
    void fail() {
        std::lock_guard lock(mutex_);
        failed_ = true;
        changed_.notify_all();
    }
    // Once the taking thread has ended.
    bool every_row_taken() const { return ended_ && all_ && !failed_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RowBatch> full_;
    std::vector<RowBatch> spent_;
    bool ended_ = false;
    bool all_ = false;
    bool failed_ = false;
};

// Every operation read by id and put in book order; nullopt when any row fails or has
// a book date whose text could order otherwise than its day, so that the ordered query
// decides what the book is and which failure comes first. Classified as read when
// `classifying`, which is dropped unless every row was read, before the list its threads
// read goes. A table of more than a batch of rows is stepped on this thread and made
// operations on another.
std::optional<std::vector<LedgerOp>> load_by_id(store::Connection& db, OpReader& reader,
                                                classified::Ahead* classifying) {
    // Read straight into the book's one array, then put in order in place: each
    // operation's memory is touched where it stays.
    std::vector<LedgerOp> ops;
    // Declared after the list, so that it is dropped first: no thread still reads the
    // list once the list goes.
    struct DropUnlessRead {
        classified::Ahead* ahead;
        bool read = false;
        ~DropUnlessRead() {
            if (ahead && !read) ahead->drop();
        }
    } dropped{classifying};
    const std::size_t room = room_for_operations(db);
    auto stmt = db.prepare(kOperationsByIdSql);
    if (!stmt) return std::nullopt;
    ops.reserve(room);
    std::vector<std::uint32_t> days;  // of the rows in read order, as YYYYMMDD
    days.reserve(room);
    RoomAhead ahead(ops);
    const auto take = [&](const OpRow& row) {
        const auto day = iso_day_key(row.book_date);
        if (!day) return false;
        ahead.before(ops.size());
        if (classifying && ops.size() == ops.capacity()) classifying->before_move();
        if (!reader.read(row, ops)) return false;
        days.push_back(*day);
        if (classifying) classifying->read(ops);
        return true;
    };
    OpRow row;  // one for every row: each read assigns all of it
    std::optional<RowQueue> queue;
    std::thread taking;
    if (room > kRowBatch) {
        queue.emplace();
        try {
            taking = std::thread([&] {
                try {
                    while (std::optional<RowBatch> batch = queue->take()) {
                        for (const OpRow& held : batch->rows)
                            if (!take(held)) return queue->fail();
                        queue->give_back(std::move(*batch));
                    }
                } catch (...) {
                    queue->fail();  // the ordered query reads the book again and meets it
                }
            });
        } catch (const std::system_error&) {
            queue.reset();  // no thread to spare: this one makes the operations too
        }
    }
    if (queue) {
        // Ended and joined however the stepping ends: the other thread writes the lists
        // until then.
        struct Join {
            RowQueue& queue;
            std::thread& thread;
            ~Join() {
                queue.end(false);
                thread.join();
            }
        } joined{*queue, taking};
        const bool all = [&] {
            for (;;) {
                std::optional<RowBatch> batch = queue->empty_batch();
                if (!batch) return false;
                bool last = false;  // the table ended
                while (batch->rows.size() < kRowBatch && batch->texts.size() < kBatchTextBytes) {
                    auto more = stmt->step();
                    if (!more) return false;
                    if (!*more) {
                        last = true;
                        break;
                    }
                    if (!read_row(*stmt, row)) return false;
                    hold(*batch, row);
                }
                settle(*batch);
                queue->put(std::move(*batch));
                if (last) return true;
            }
        }();
        queue->end(all);
    } else {
        for (;;) {
            auto more = stmt->step();
            if (!more) return std::nullopt;
            if (!*more) break;
            if (!read_row(*stmt, row) || !take(row)) return std::nullopt;
        }
    }
    if (queue && !queue->every_row_taken()) return std::nullopt;
    // What failed to classify is classified after the load, as without it.
    if (classifying && !classifying->finish(ops)) classifying = nullptr;
    dropped.read = true;
    if (!std::is_sorted(days.begin(), days.end())) {
        std::vector<std::uint32_t> order = book_order(days);
        if (classifying) classifying->reorder(order);
        put_in_order(ops, order);
    }
    return ops;
}

}  // namespace

namespace {

// The rows of a prepared query in its own order.
Result<std::vector<LedgerOp>> read_ordered(store::Statement& stmt, OpReader& reader) {
    std::vector<LedgerOp> ops;
    OpRow row;
    for (;;) {
        KRV_TRY(bool more, stmt.step());
        if (!more) break;
        KRV_CHECK(read_row(stmt, row));
        KRV_CHECK(reader.read(row, ops));
    }
    return ops;
}

}  // namespace

Result<std::vector<LedgerOp>> load_operations(store::Connection& db, const registry::Registry& registry,
                                              const std::map<std::string, std::string, std::less<>>& names,
                                              bool& days_as_stored, classified::Ahead* ahead) {
    OpReader reader(registry, names);
    if (auto ops = load_by_id(db, reader, ahead)) {
        reader.keep_resolved();
        days_as_stored = reader.days_as_stored();
        return std::move(*ops);
    }
    KRV_TRY(store::Statement stmt, db.prepare(kOperationsSql));
    KRV_TRY(std::vector<LedgerOp> ops, read_ordered(stmt, reader));
    reader.keep_resolved();
    days_as_stored = reader.days_as_stored();
    return ops;
}

Result<std::vector<LedgerOp>> load_operations_within(store::Connection& db, const registry::Registry& registry,
                                                     const std::map<std::string, std::string, std::less<>>& names,
                                                     const std::vector<std::string>& accounts, Day from, Day to) {
    OpReader reader(registry, names);
    if (accounts.empty()) return std::vector<LedgerOp>{};
    if (accounts.size() > kWithinMostAccounts) return fail("книга: слишком много счетов");
    KRV_TRY(store::Statement stmt, db.prepare(operations_within_sql(accounts.size())));
    KRV_CHECK(stmt.bind_all(notation::day_text(from), notation::day_text(to)));
    for (std::size_t i = 0; i < accounts.size(); ++i) KRV_CHECK(stmt.bind(static_cast<int>(i + 3), accounts[i]));
    return read_ordered(stmt, reader);
}


}  // namespace korvelin::ledger::book
