// Building the book from the database.
#include "ledger/book.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "ledger/balance.hpp"
#include "ledger/book_load.hpp"
#include "ledger/classified.hpp"
#include "ledger/kept_figures.hpp"
#include "notation/day.hpp"
#include "registry/registry.hpp"
#include "store/category.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"

namespace korvelin::ledger::book {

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

namespace {

// A book this long is summed by day on a thread beside its build.
constexpr std::size_t kSumsBesideFrom = 4096;

// All but the operations and the rates.
Status read_beside(store::Connection& db, const registry::Registry& registry, Book& book) {
    book.owner = registry.owner.empty() ? std::string(kDefaultOwner) : registry.owner;
    book.refund_parties.insert(registry.refund_labels.begin(), registry.refund_labels.end());
    for (const auto& [label, bank] : registry.untracked) book.own_parties.emplace(label, bank);
    KRV_TRY(book.categories, store::category::load(db));
    for (const auto& [label, category_name] : registry.party_categories)
        bind_party_category(book.categories, label, category_name);
    return {};
}

}  // namespace

Result<Book> load(store::Connection& db, const registry::Registry& registry) {
    Book book;
    KRV_TRY(book.account_names, account_names(db));
    // What classification reads beside the operations is read first, so that they are
    // classified as they are read; a failure of it is told where it was before, after
    // the operations'.
    Status beside = read_beside(db, registry, book);
    std::optional<classified::Ahead> ahead;
    if (beside) ahead.emplace(book);
    bool days_as_stored = false;
    KRV_TRY(book.ops, load_operations(db, registry, book.account_names, days_as_stored, ahead ? &*ahead : nullptr));
    if (days_as_stored) book.memo.set_days_as_stored();
    // The sums by day, which a balance's history asks first, read the operations alone:
    // summed beside the rest of the build, and joined before the book goes.
    std::jthread summing;
    if (ahead && days_as_stored && book.ops.size() > kSumsBesideFrom) {
        try {
            summing = std::jthread([&book] {
                try {
                    (void)balance::book_sums(book);
                } catch (const std::exception&) {
                    // Only work ahead: the history sums the book itself and meets the failure.
                }
            });
        } catch (const std::system_error&) {
            // No thread to spare: the history sums the book when it asks.
        }
    }
    KRV_CHECK(std::move(beside));
    KRV_TRY(book.rates, cbr::load_rates(db));
    if (ahead) ahead->keep(book);
    if (summing.joinable()) summing.join();
    return book;
}

Result<Book> load_window(store::Connection& db, const registry::Registry& registry, Day from, Day to,
                         std::shared_ptr<const KeptFigures> kept) {
    Book book;
    KRV_TRY(book.account_names, account_names(db));
    KRV_TRY(book.ops, load_operations_within(db, registry, book.account_names, kept->accounts, from, to));
    KRV_CHECK(read_beside(db, registry, book));
    KRV_TRY(book.rates, cbr::load_rates_since(db, day::add_days(from, -kWindowRatesDays)));
    (void)book.memo.extent([&] {
        auto whole = std::make_shared<BookExtent>();
        whole->first = kept->first;
        whole->last = kept->last;
        whole->currencies = kept->currencies;
        return std::shared_ptr<const BookExtent>(std::move(whole));
    });
    (void)book.memo.unpaired_total([&] { return kept->unpaired; });
    book.kept = std::move(kept);
    return book;
}

Result<Book> with_rates_read_again(store::Connection& db, std::shared_ptr<const Book> book) {
    Book copy = *book;
    // Rates written since: the file is no longer as the original's load found it.
    copy.read_at.reset();
    KRV_TRY(copy.rates, cbr::load_rates(db));
    if (book->memo.days_as_stored()) {
        copy.memo.set_days_as_stored();
        copy.memo.keep_sums(book->memo.sums_if_built());
    }
    copy.memo.keep_cancelled(book->memo.cancelled_if_built());
    copy.memo.set_rates_only_from(std::move(book));
    return copy;
}

std::shared_ptr<const BookExtent> extent(const Book& book) {
    return book.memo.extent([&] {
        auto found = std::make_shared<BookExtent>();
        if (book.ops.empty()) return std::shared_ptr<const BookExtent>(std::move(found));
        found->first = found->last = book.ops.front().date;
        std::set<std::string_view> currencies;
        // Neighbouring operations mostly share a currency: one set search per run of them.
        std::string_view last_currency;
        for (const LedgerOp& op : book.ops) {
            found->first = std::min(found->first, op.date);
            found->last = std::max(found->last, op.date);
            if (op.currency.view() == last_currency) continue;
            last_currency = op.currency.view();
            currencies.insert(last_currency);
        }
        found->currencies.assign(currencies.begin(), currencies.end());
        return std::shared_ptr<const BookExtent>(std::move(found));
    });
}

}  // namespace korvelin::ledger::book
