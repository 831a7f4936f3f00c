// Building the book from the database.
#include "ledger/book.hpp"

#include <unordered_map>
#include <utility>

#include "fmt/day.hpp"
#include "ledger/resolve.hpp"
#include "registry/registry.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"

namespace korvelin::ledger::book {
namespace {

constexpr std::string_view kOperationsSql =
    "SELECT id, account, contract, currency, book_date, date, time, amount, op_amount, op_currency, card, kind, "
    "doc_id, description, fp FROM operation ORDER BY book_date, id";

// One shared copy of each repeated text (accounts, contracts, kinds, card labels).
class Interned {
public:
    SharedText get(std::string text) {
        auto found = texts_.find(text);
        if (found != texts_.end()) return found->second;
        SharedText shared(text);
        texts_.emplace(std::move(text), shared);
        return shared;
    }

private:
    std::unordered_map<std::string, SharedText> texts_;
};

struct SharedResolved {
    SharedText description;
    SharedText text;
    SharedText party;
};

// Descriptions repeat heavily: each one is resolved once per load, its party chosen
// once per account name, and its operations share the texts.
class ResolveMemo {
public:
    explicit ResolveMemo(const registry::Registry& registry) : registry_(registry) {}

    const SharedResolved& get(std::string description, const std::string& own_account_name) {
        auto found = by_description_.find(description);
        if (found == by_description_.end()) {
            Resolution resolution = resolve_text(registry_, description);
            Entry entry{SharedText(description), SharedText(std::move(resolution.text)), std::move(resolution), {}};
            found = by_description_.emplace(std::move(description), std::move(entry)).first;
        }
        Entry& entry = found->second;
        auto party = entry.by_account.find(own_account_name);
        if (party == entry.by_account.end()) {
            SharedResolved shared{entry.description, entry.text,
                                  parties_.get(pick_party(registry_, entry.resolution, own_account_name))};
            party = entry.by_account.emplace(own_account_name, std::move(shared)).first;
        }
        return party->second;
    }

private:
    struct Entry {
        SharedText description;
        SharedText text;
        Resolution resolution;
        std::map<std::string, SharedResolved, std::less<>> by_account;  // own account name -> result
    };
    const registry::Registry& registry_;
    std::unordered_map<std::string, Entry> by_description_;
    Interned parties_;
};

using Row = std::tuple<std::int64_t, std::string, std::string, std::string, std::string, std::string,
                       std::optional<std::string>, std::int64_t, std::optional<std::int64_t>,
                       std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
                       std::optional<std::string>, std::string, std::string>;

Result<std::vector<LedgerOp>> load_operations(store::Connection& db, const registry::Registry& registry,
                                              const std::map<std::string, std::string, std::less<>>& names) {
    KRV_TRY(store::Statement stmt, db.prepare(kOperationsSql));
    ResolveMemo memo(registry);
    Interned interned;
    std::unordered_map<std::string, SharedText> card_labels;
    static const std::string kNoName;
    std::vector<LedgerOp> ops;
    for (;;) {
        KRV_TRY(bool more, stmt.step());
        if (!more) return ops;
        KRV_TRY(Row row, (store::read_columns<std::int64_t, std::string, std::string, std::string, std::string,
                                              std::string, std::optional<std::string>, std::int64_t,
                                              std::optional<std::int64_t>, std::optional<std::string>,
                                              std::optional<std::string>, std::optional<std::string>,
                                              std::optional<std::string>, std::string, std::string>(stmt)));
        auto& [id, account, contract, currency, book_date, date, time, amount, op_amount, op_currency, card, kind,
               doc_id, description, fp] = row;
        const auto name = names.find(account);
        const SharedResolved& resolved = memo.get(std::move(description), name == names.end() ? kNoName : name->second);
        KRV_TRY(Day book_day, fmt::parse_day(book_date));
        KRV_TRY(Day op_day, fmt::parse_day(date));

        LedgerOp op;
        op.id = id;
        op.account = interned.get(std::move(account));
        op.contract = interned.get(std::move(contract));
        op.currency = std::move(currency);
        op.book_date = book_day;
        op.date = op_day;
        op.time = std::move(time);
        op.amount = Decimal::from_kopecks(amount);
        if (op_amount) op.op_amount = Decimal::from_kopecks(*op_amount);
        op.op_currency = std::move(op_currency);
        if (card && !card->empty()) {
            auto label = card_labels.find(*card);
            if (label == card_labels.end())
                label = card_labels.emplace(*card, interned.get(card_label(registry, *card))).first;
            op.card = label->second;
        }
        if (kind) op.kind = interned.get(std::move(*kind));
        if (doc_id) op.doc_id = SharedText(std::move(*doc_id));
        op.description = resolved.description;
        op.fp = SharedText(std::move(fp));
        op.text = resolved.text;
        op.party = resolved.party;
        ops.push_back(std::move(op));
    }
}

}  // namespace

Result<std::map<std::string, std::string, std::less<>>> account_names(store::Connection& db) {
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string>(db, "SELECT folder, name FROM account")));
    std::map<std::string, std::string, std::less<>> names;
    for (auto& [folder, name] : rows) names.emplace(std::move(folder), std::move(name));
    return names;
}

void bind_party_category(category::Categories& categories, std::string_view party_label,
                         std::string_view category_name) {
    for (std::size_t i = 0; i < categories.categories.size(); ++i) {
        if (categories.categories[i].name != category_name) continue;
        categories.party.insert_or_assign(std::string(party_label), i);
        return;
    }
}

Result<Book> load(store::Connection& db, const registry::Registry& registry) {
    Book book;
    KRV_TRY(book.account_names, account_names(db));
    KRV_TRY(book.ops, load_operations(db, registry, book.account_names));
    book.owner = registry.owner.empty() ? std::string(kDefaultOwner) : registry.owner;
    book.refund_parties.insert(registry.refund_labels.begin(), registry.refund_labels.end());
    for (const auto& [label, bank] : registry.untracked) book.own_parties.emplace(label, bank);
    KRV_TRY(book.categories, category::load(db));
    for (const auto& [label, category_name] : registry.party_categories)
        bind_party_category(book.categories, label, category_name);
    KRV_TRY(book.rates, cbr::load_rates(db));
    return book;
}

}  // namespace korvelin::ledger::book
