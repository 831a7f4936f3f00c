#include "view/whole_span.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ledger/cancel_set.hpp"
#include "ledger/classified.hpp"
#include "ledger/report.hpp"
#include "view/search_keys.hpp"
#include "view/translit.hpp"

namespace korvelin::view::operations {
namespace {

enum EntryFlag : std::uint8_t {
    kIncomingLeg = 1,  // the incoming leg of a pair, shown as the other's counterpart
    kCancelled = 2,
    kPriced = 4,
    kApprox = 8,  // priced through an exchange rate
};

// One operation of the whole span as the feed reads it.
struct Entry {
    std::uint32_t at = 0;       // book position
    std::uint32_t partner = 0;  // book position of the leg it is shown with, + 1; 0 for none
    std::uint32_t text = 0;     // its search text's place
    std::uint32_t account = 0;  // its account's place
    std::uint32_t kind = 0;     // its category and code's place
    ledger::OpGroup group = ledger::OpGroup::none;
    std::uint8_t flags = 0;
    std::int64_t rub = 0;  // kopecks, when priced
};

struct Kind {
    std::string category;
    std::optional<std::string> code;
};

struct KeptSpan {
    bool serves = true;
    std::vector<Entry> entries;  // newest first, as the feed shows them
    std::vector<std::string> accounts;
    std::vector<Kind> kinds;
    // Of each search text, an operation that has it: its position, the leg it is shown
    // with (+ 1) and its kind.
    struct Sample {
        std::uint32_t at = 0;
        std::uint32_t partner = 0;
        std::uint32_t kind = 0;
    };
    std::vector<Sample> text_sample;
};

// The search texts, each folded as the search folds it and spelt in Latin letters.
struct FoldedTexts {
    std::string folded;
    std::string latin;
    std::vector<std::uint32_t> folded_end;  // of text i: [folded_end[i - 1], folded_end[i])
    std::vector<std::uint32_t> latin_end;
};

// A rouble value as kopecks, when it has two places at most and fits 64 bits, as every
// value the book's amounts and rates give does.
std::optional<std::int64_t> kopecks_of(const Decimal& value) {
    if (value.scale() > 2) return std::nullopt;
    unsigned __int128 m = value.mantissa();
    for (std::uint32_t s = value.scale(); s < 2; ++s) m *= 10;
    if (m > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    const auto k = static_cast<std::int64_t>(m);
    return value.is_negative() ? -k : k;
}

Decimal decimal_of(__int128 kopecks) {
    const bool negative = kopecks < 0;
    const auto magnitude = static_cast<unsigned __int128>(negative ? -kopecks : kopecks);
    // Within 96 bits by construction: fewer than 2^32 values of at most 2^63 each.
    Result<Decimal> value = Decimal::from_parts(negative, magnitude, 2);
    return value ? *value : Decimal();
}

// Orders a day as the calendar does.
std::uint64_t day_key(Day d) {
    return (static_cast<std::uint64_t>(static_cast<int>(d.year())) << 9) |
           (static_cast<std::uint64_t>(static_cast<unsigned>(d.month())) << 5) |
           static_cast<std::uint64_t>(static_cast<unsigned>(d.day()));
}

struct TextKey {
    std::array<const char*, 4> parts;  // description, party, category, counterpart's account name
    friend bool operator==(const TextKey&, const TextKey&) = default;
};
struct TextKeyHash {
    std::size_t operator()(const TextKey& k) const {
        std::size_t h = 0;
        for (const char* p : k.parts) h = h * 0x9E3779B97F4A7C15ULL ^ std::hash<const char*>{}(p);
        return h;
    }
};

// Places of the distinct values met, each found once: texts are the book's shared ones,
// so equal blocks are found by address before their texts are compared.
template <class Value>
class Places {
public:
    template <class Same, class Make>
    std::uint32_t of(const char* block, Same&& same, Make&& make, std::vector<Value>& values) {
        auto& known = by_block_[block];
        for (const std::uint32_t place : known)
            if (same(values[place])) return place;
        values.push_back(make());
        known.push_back(static_cast<std::uint32_t>(values.size() - 1));
        return known.back();
    }

private:
    std::unordered_map<const char*, std::vector<std::uint32_t>> by_block_;
};

std::string_view account_name(const ledger::Book& book, std::string_view folder) {
    const auto found = book.account_names.find(folder);
    return found == book.account_names.end() ? std::string_view() : std::string_view(found->second);
}

// Book positions by operation id: a table indexed by id when the ids lie close together,
// as the store numbers them, else a map. Of two equal ids the first stands, as in the
// feed's own index.
class PositionsById {
public:
    explicit PositionsById(const ledger::Book& book) {
        if (book.ops.empty()) return;
        const auto [low, high] = std::minmax_element(book.ops.begin(), book.ops.end(),
                                                     [](const ledger::LedgerOp& a, const ledger::LedgerOp& b) {
                                                         return a.id < b.id;
                                                     });
        low_ = low->id;
        const auto span = static_cast<unsigned __int128>(static_cast<__int128>(high->id) - low->id) + 1;
        if (span <= 4 * static_cast<unsigned __int128>(book.ops.size()) + 4096) {
            table_.assign(static_cast<std::size_t>(span), kNone);
            for (std::size_t p = 0; p < book.ops.size(); ++p) {
                std::uint32_t& at = table_[static_cast<std::size_t>(book.ops[p].id - low_)];
                if (at == kNone) at = static_cast<std::uint32_t>(p);
            }
            return;
        }
        for (std::size_t p = 0; p < book.ops.size(); ++p) map_.emplace(book.ops[p].id, static_cast<std::uint32_t>(p));
    }

    std::optional<std::uint32_t> find(std::int64_t id) const {
        if (!table_.empty()) {
            if (id < low_ || static_cast<std::uint64_t>(id - low_) >= table_.size()) return std::nullopt;
            const std::uint32_t at = table_[static_cast<std::size_t>(id - low_)];
            return at == kNone ? std::nullopt : std::optional<std::uint32_t>(at);
        }
        const auto found = map_.find(id);
        return found == map_.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
    }

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::int64_t low_ = 0;
    std::vector<std::uint32_t> table_;
    std::unordered_map<std::int64_t, std::uint32_t> map_;
};

// Newest first: day, then a time before none, then the later time, then the later book
// position. `entries` come in book order (by book date, which is near the day), so they
// are counted out by day and only each day's own are sorted; days spread far wider than
// the entries (a stray year) are sorted whole. `keys` are by book position.
void put_newest_first(std::vector<Entry>& entries, const std::vector<std::uint64_t>& keys) {
    const auto newer = [&](const Entry& a, const Entry& b) {
        return keys[a.at] != keys[b.at] ? keys[a.at] > keys[b.at] : a.at > b.at;
    };
    if (entries.empty()) return;
    const auto day_of = [&](const Entry& e) { return keys[e.at] >> 32; };
    std::uint64_t first = day_of(entries.front()), last = first;
    for (const Entry& e : entries) {
        first = std::min(first, day_of(e));
        last = std::max(last, day_of(e));
    }
    const std::uint64_t days = last - first + 1;
    if (days > 4 * entries.size() + 4096) {
        std::sort(entries.begin(), entries.end(), newer);
        return;
    }
    // The places of each day, the latest day first.
    std::vector<std::uint32_t> start(static_cast<std::size_t>(days) + 1, 0);
    for (const Entry& e : entries) ++start[static_cast<std::size_t>(last - day_of(e)) + 1];
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    // Each entry's place, from the last book position back (within a day the later
    // position first); then the entries moved there in place, cycle by cycle.
    std::vector<std::uint32_t> place(entries.size());
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = entries.size(); i-- > 0;)
        place[i] = next[static_cast<std::size_t>(last - day_of(entries[i]))]++;
    for (std::uint32_t i = 0; i < place.size(); ++i)
        while (place[i] != i) {
            const std::uint32_t to = place[i];
            std::swap(entries[i], entries[to]);
            std::swap(place[i], place[to]);
        }
    for (std::size_t d = 0; d + 1 < start.size(); ++d)
        if (start[d + 1] - start[d] > 1) std::sort(entries.begin() + start[d], entries.begin() + start[d + 1], newer);
}

// The span of the whole book, or of one account's operations alone: the same entries
// as the whole one's of that account, in the same order.
KeptSpan build_span(const ledger::Book& book, std::optional<std::string_view> account) {
    KeptSpan span;
    const std::shared_ptr<const ledger::ClassifiedHistory> h = ledger::classified::history(book);
    const ledger::CancelSet& cancelled = *ledger::cancelled(book);
    const std::size_t count = book.ops.size();
    if (count >= std::numeric_limits<std::uint32_t>::max()) {
        span.serves = false;
        return span;
    }

    // The operations that have a partner, by id, as the feed's index finds them; the
    // cancelled ones marked by position, so the walk below reads them in order.
    const PositionsById position_of(book);
    std::vector<char> is_cancelled(count, 0);
    for (const std::int64_t id : cancelled)
        if (const std::optional<std::uint32_t> at = position_of.find(id)) is_cancelled[*at] = 1;

    Places<std::string> accounts;
    Places<Kind> kinds;
    std::unordered_map<TextKey, std::uint32_t, TextKeyHash> texts;
    std::unordered_map<const char*, std::string_view> names;  // account block -> its name
    std::unordered_map<const char*, std::uint32_t> times;     // time block -> its rank
    std::vector<std::string_view> time_texts;

    std::vector<Entry>& entries = span.entries;
    // By book position: the day, then whether it has a time, then the time's block.
    std::vector<std::uint64_t> keys(count, 0);
    entries.reserve(count);
    for (std::size_t p = 0; p < count; ++p) {
        const ledger::OpClass& c = h->classes[p];
        if (c.group == ledger::OpGroup::internal) continue;
        const ledger::LedgerOp& op = book.ops[p];
        if (account && op.account.view() != *account) continue;
        Entry e;
        e.at = static_cast<std::uint32_t>(p);
        e.group = c.group;
        if (h->pairs[p] && (c.group == ledger::OpGroup::transfer || c.group == ledger::OpGroup::conversion))
            if (const std::optional<std::uint32_t> at = position_of.find(*h->pairs[p]); at && h->pairs[*at])
                e.partner = *at + 1;
        if (e.partner != 0 && op.amount.sign() > 0) e.flags |= kIncomingLeg;
        if (is_cancelled[p]) e.flags |= kCancelled;
        if (const std::optional<Decimal> rub = ledger::amount_rub(book, op)) {
            const std::optional<std::int64_t> kopecks = kopecks_of(*rub);
            if (!kopecks) {
                span.serves = false;
                return span;
            }
            e.rub = *kopecks;
            e.flags |= kPriced;
            if (op.currency != "RUB" && op.op_currency != "RUB") e.flags |= kApprox;
        }
        const std::string_view folder = op.account.view();
        e.account = accounts.of(
            folder.data(), [&](const std::string& a) { return a == folder; }, [&] { return std::string(folder); },
            span.accounts);
        const std::string_view category = c.category.view();
        e.kind = kinds.of(
            category.data(), [&](const Kind& k) { return k.category == category && k.code == c.category_code; },
            [&] { return Kind{std::string(category), c.category_code}; }, span.kinds);

        std::string_view name;
        if (e.partner != 0) {
            const std::string_view other = book.ops[e.partner - 1].account.view();
            auto known = names.find(other.data());
            if (known == names.end()) known = names.emplace(other.data(), account_name(book, other)).first;
            name = known->second;
        }
        const TextKey key{{op.description.view().data(), op.party.view().data(), category.data(), name.data()}};
        const auto [text, added] = texts.emplace(key, static_cast<std::uint32_t>(texts.size()));
        if (added) span.text_sample.push_back({e.at, e.partner, e.kind});
        e.text = text->second;

        std::uint64_t sort_key = day_key(op.date) << 32;
        if (op.time) {
            const std::string_view t = op.time->view();
            auto rank = times.find(t.data());
            if (rank == times.end()) {
                rank = times.emplace(t.data(), static_cast<std::uint32_t>(time_texts.size())).first;
                time_texts.push_back(t);
            }
            sort_key |= (std::uint64_t{1} << 31) | rank->second;  // the block's place, made its rank below
        }
        entries.push_back(e);
        keys[p] = sort_key;
    }

    // Each time block's place becomes the rank of its text, equal texts alike.
    std::vector<std::uint32_t> order(time_texts.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return time_texts[a] < time_texts[b]; });
    std::vector<std::uint32_t> rank_of(time_texts.size());
    for (std::size_t i = 0, rank = 0; i < order.size(); ++i) {
        if (i > 0 && time_texts[order[i]] != time_texts[order[i - 1]]) rank = i;
        rank_of[order[i]] = static_cast<std::uint32_t>(rank);
    }
    for (std::uint64_t& key : keys)
        if (key & (std::uint64_t{1} << 31)) key = (key & ~std::uint64_t{0x7FFFFFFF}) | rank_of[key & 0x7FFFFFFF];

    put_newest_first(entries, keys);
    return span;
}

// The memo's key of a span and of its folded texts: "" for the whole book's.
std::string span_key(std::optional<std::string_view> account) {
    return account ? "account " + std::string(*account) : std::string();
}

Result<std::shared_ptr<const KeptSpan>> kept_span(const ledger::Book& book, std::optional<std::string_view> account) {
    return book.memo.read_once<KeptSpan>(span_key(account),
                                         [&]() -> Result<KeptSpan> { return build_span(book, account); });
}

// Each search text as the feed's search makes it: the description, the party, the
// category and the counterpart's account name, one blank between them.
Result<std::shared_ptr<const FoldedTexts>> kept_texts(const ledger::Book& book, const KeptSpan& span,
                                                      const std::string& key) {
    return book.memo.read_once<FoldedTexts>(key, [&]() -> Result<FoldedTexts> {
        FoldedTexts out;
        out.folded_end.reserve(span.text_sample.size());
        out.latin_end.reserve(span.text_sample.size());
        std::string text;
        for (const KeptSpan::Sample& e : span.text_sample) {
            const ledger::LedgerOp& op = book.ops[e.at];
            text.assign(op.description.view());
            text += ' ';
            text += op.party.view();
            text += ' ';
            text += span.kinds[e.kind].category;
            text += ' ';
            if (e.partner != 0) text += account_name(book, book.ops[e.partner - 1].account.view());
            const std::string folded = search::fold(text);
            out.folded += folded;
            out.latin += translit::to_latin(folded);
            out.folded_end.push_back(static_cast<std::uint32_t>(out.folded.size()));
            out.latin_end.push_back(static_cast<std::uint32_t>(out.latin.size()));
        }
        return out;
    });
}

std::string_view text_at(const std::string& all, const std::vector<std::uint32_t>& ends, std::uint32_t i) {
    const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(all).substr(begin, ends[i] - begin);
}

// What one query keeps, worked out once for each of the span's accounts, kinds and groups.
struct Filter {
    std::optional<std::uint32_t> account;  // set when the query names one
    bool no_account = false;               // the query names an account the span lacks
    std::array<bool, std::size(ledger::kOpGroups)> group{};
    std::vector<char> kind;
};

Filter filter_of(const KeptSpan& span, const records::OpsQuery& q) {
    Filter f;
    if (q.account) {
        const auto found = std::find(span.accounts.begin(), span.accounts.end(), *q.account);
        if (found == span.accounts.end())
            f.no_account = true;
        else
            f.account = static_cast<std::uint32_t>(found - span.accounts.begin());
    }
    for (const ledger::OpGroup g : ledger::kOpGroups)
        f.group[static_cast<std::size_t>(g)] = !q.group || ledger::group_text(g) == *q.group;
    f.kind.reserve(span.kinds.size());
    for (const Kind& k : span.kinds) {
        bool keep = true;
        if (q.category && k.category != *q.category) keep = false;
        if (q.code && k.code != *q.code) keep = false;
        if (q.not_code && k.code == *q.not_code) keep = false;
        f.kind.push_back(keep ? 1 : 0);
    }
    return f;
}

bool amount_found(const search::SearchKeys& keys, const ledger::Book& book, const Entry& e) {
    if (keys.amount_kind == search::AmountKind::none) return false;
    const ledger::LedgerOp& op = book.ops[e.at];
    if (search::amount_matches(keys, op.amount)) return true;
    if (op.op_amount && search::amount_matches(keys, *op.op_amount)) return true;
    return e.partner != 0 && search::amount_matches(keys, book.ops[e.partner - 1].amount);
}

}  // namespace

void build_span_ahead(const ledger::Book& book) { (void)kept_span(book, std::nullopt); }

namespace {

// One account's query reads the whole span once it is kept, else a span of that
// account's operations alone: an account's first page costs its own operations.
std::optional<std::string_view> span_account(const ledger::Book& book, const records::OpsQuery& query) {
    if (query.account && !book.memo.kept_if_read<KeptSpan>(span_key(std::nullopt))) return *query.account;
    return std::nullopt;
}

}  // namespace

void span_ahead(const ledger::Book& book, const records::OpsQuery& query) {
    const std::optional<std::string_view> account = span_account(book, query);
    const Result<std::shared_ptr<const KeptSpan>> span = kept_span(book, account);
    if (!span || !(*span)->serves || !query.text || !search::keys(*query.text)) return;
    (void)kept_texts(book, **span, span_key(account));
}

Result<std::optional<SpanSelection>> select_whole_span(const ledger::Book& book, const records::OpsQuery& query,
                                                       std::size_t limit) {
    const std::optional<std::string_view> account = span_account(book, query);
    const std::string key = span_key(account);
    KRV_TRY(const std::shared_ptr<const KeptSpan> span, kept_span(book, account));
    if (!span->serves) return std::optional<SpanSelection>();
    SpanSelection out;
    const Filter filter = filter_of(*span, query);
    if (filter.no_account) return std::optional<SpanSelection>(std::move(out));

    const std::optional<search::SearchKeys> keys = query.text ? search::keys(*query.text) : std::nullopt;
    std::shared_ptr<const FoldedTexts> texts;
    if (keys) {
        KRV_TRY(texts, kept_texts(book, *span, key));
    }
    // Of each search text, whether it matched: -1 until it is first met.
    std::vector<signed char> matched(keys ? span->text_sample.size() : 0, -1);

    __int128 spending = 0, income = 0, neutral = 0;
    bool collecting = true;
    for (const Entry& e : span->entries) {
        if (filter.account) {
            if (e.account != *filter.account) continue;
        } else if (e.flags & kIncomingLeg) {
            continue;
        }
        if (!filter.group[static_cast<std::size_t>(e.group)] || !filter.kind[e.kind]) continue;
        if (keys) {
            signed char& m = matched[e.text];
            if (m < 0)
                m = search::folded_matches(*keys, text_at(texts->folded, texts->folded_end, e.text),
                                           text_at(texts->latin, texts->latin_end, e.text))
                        ? 1
                        : 0;
            if (m == 0 && !amount_found(*keys, book, e)) continue;
        }
        ++out.total;
        if (!(e.flags & kCancelled)) {
            if (!(e.flags & kPriced)) {
                ++out.sums.unpriced;
            } else {
                if (e.flags & kApprox) out.sums.approx = true;
                switch (e.group) {
                    case ledger::OpGroup::spending:
                        spending += e.rub;
                        ++out.sums.spending_count;
                        break;
                    case ledger::OpGroup::income:
                        income += e.rub;
                        ++out.sums.income_count;
                        break;
                    default:
                        neutral += e.rub;
                        ++out.sums.neutral_count;
                        break;
                }
            }
        }
        // The page's rows, then the rest of the last one's day: its matches stand together.
        if (!collecting) continue;
        if (out.shown.size() < limit) {
            out.shown.push_back({e.at, e.partner});
        } else if (!out.shown.empty() && book.ops[e.at].date == book.ops[out.shown.back().at].date) {
            out.shown.push_back({e.at, e.partner});
        } else {
            collecting = false;
        }
    }
    // Sums of no value stay the zero the feed starts from.
    if (out.sums.spending_count > 0) out.sums.spending_sum = decimal_of(spending);
    if (out.sums.income_count > 0) out.sums.income_sum = decimal_of(income);
    if (out.sums.neutral_count > 0) out.sums.neutral_sum = decimal_of(neutral);
    return std::optional<SpanSelection>(std::move(out));
}

}  // namespace korvelin::view::operations
