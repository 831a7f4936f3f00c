#include "view/account_history.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "ledger/snapshots.hpp"
#include "records/json.hpp"
#include "store/invest_history.hpp"
#include "view/accounts.hpp"
#include "view/overview_blocks.hpp"

namespace korvelin::view::accounts {
namespace {

// Histories kept past this many bytes of written answers let the oldest go: a range of
// two centuries writes a few megabytes, and the page asks one range an account.
constexpr std::size_t kKeptHistoryBytes = std::size_t{64} << 20;

// The histories asked of one book, written, by account and range, oldest first.
class HistoryShelf {
public:
    using Key = std::tuple<std::string, Day, Day>;

    std::shared_ptr<const std::string> find(const Key& key) const {
        std::lock_guard lock(mutex_);
        for (const auto& [k, json] : kept_)
            if (k == key) return json;
        return nullptr;
    }
    // Of two answers kept for one key at once, the first stays: both were read after the
    // book was current.
    std::shared_ptr<const std::string> keep(Key key, std::shared_ptr<const std::string> json) {
        std::lock_guard lock(mutex_);
        for (const auto& [k, kept] : kept_)
            if (k == key) return kept;
        bytes_ += json->size();
        kept_.emplace_back(std::move(key), json);
        while (bytes_ > kKeptHistoryBytes && kept_.size() > 1) {
            bytes_ -= kept_.front().second->size();
            kept_.pop_front();
        }
        return json;
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<Key, std::shared_ptr<const std::string>>> kept_;
    std::size_t bytes_ = 0;
};

// What the book's memo holds: the shelf, shared so that the kept record stays movable.
struct KeptHistories {
    std::shared_ptr<HistoryShelf> shelf = std::make_shared<HistoryShelf>();
};

// The rows of [from, to] from the account's balance history and its mismatched pairs;
// a pair that reaches no day of the range marks none.
Result<std::vector<records::BalanceDay>> days_of(store::Connection& db, std::string_view folder,
                                                 const ledger::balance::History& balances,
                                                 const std::vector<ledger::SnapshotMismatch>& checks, Day from, Day to) {
    std::vector<records::BalanceDay> rows;
    KRV_TRY(const auto holdings, store::invest_history::load_holdings(db, folder));
    const auto count = static_cast<std::size_t>(day::days_between(from, to) + 1);
    // The days strictly inside an uncovered mismatch, marked once each.
    std::vector<bool> unknown(count, false);
    for (const ledger::SnapshotMismatch& m : checks) {
        if (m.covered) continue;
        for (Day d = std::max(day::add_days(m.from, 1), from); d < m.to && d <= to; d = day::add_days(d, 1))
            unknown[static_cast<std::size_t>(day::days_between(from, d))] = true;
    }
    rows.reserve(count);
    for (Day d = from; d <= to; d = day::add_days(d, 1)) {
        records::BalanceDay row;
        row.day = notation::day_text(d);
        row.unknown = unknown[static_cast<std::size_t>(day::days_between(from, d))];
        KRV_TRY(const ledger::balance::Balance cash, ledger::balance::history_at(balances, d));
        if (cash) {
            KRV_TRY(const auto securities, store::invest_history::value_on(holdings, d));
            KRV_TRY(const Decimal balance, cash->add(securities.value_or(Decimal())));
            row.balance = notation::money_text(balance);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The same from the book: the whole history and every pair from the book's sums, which
// answer each day of the range as the rows the range reaches do.
Result<std::vector<records::BalanceDay>> history(store::Connection& db, const ledger::Book& book,
                                                 std::string_view folder, Day from, Day to) {
    if (to < from) return std::vector<records::BalanceDay>{};
    KRV_TRY(const auto checks, ledger::snapshots::mismatches(db, book, folder));
    KRV_TRY(const auto balances, ledger::balance::load_history(db, book, folder));
    return days_of(db, folder, balances, checks, from, to);
}

}  // namespace

Result<std::vector<records::BalanceDay>> history(store::Connection& db, std::string_view folder, Day from, Day to) {
    if (to < from) return std::vector<records::BalanceDay>{};
    // The entered balances the range reaches, read once for both uses.
    KRV_TRY(auto entered, ledger::snapshots::load(db, folder, from, to));
    KRV_TRY(const auto checks, ledger::snapshots::mismatches(db, folder, entered, from, to));
    // Read once for the range: a query per day would cost a year's worth of statements
    // for one chart, and the whole history a long account's every row for a short range.
    KRV_TRY(const auto balances, ledger::balance::load_history(db, folder, std::move(entered), from, to));
    return days_of(db, folder, balances, checks, from, to);
}

Result<records::Written<std::vector<records::BalanceDay>>> written_history(store::Connection& db,
                                                                           std::string_view folder, Day from, Day to) {
    KRV_TRY(const std::vector<records::BalanceDay> rows, history(db, folder, from, to));
    return records::Written<std::vector<records::BalanceDay>>{std::make_shared<const std::string>(records::to_json(rows))};
}

Result<records::Written<std::vector<records::BalanceDay>>> kept_history(store::Connection& db,
                                                                        const ledger::Book& book,
                                                                        std::string_view folder, Day from, Day to) {
    KRV_TRY(const auto kept, book.memo.read_once<KeptHistories>("", [] { return Result<KeptHistories>(KeptHistories{}); }));
    HistoryShelf::Key key{std::string(folder), from, to};
    if (std::shared_ptr<const std::string> json = kept->shelf->find(key))
        return records::Written<std::vector<records::BalanceDay>>{std::move(json)};
    KRV_TRY(const std::vector<records::BalanceDay> rows, history(db, book, folder, from, to));
    auto json = std::make_shared<const std::string>(records::to_json(rows));
    return records::Written<std::vector<records::BalanceDay>>{kept->shelf->keep(std::move(key), std::move(json))};
}

Status check_archivable(store::Connection& db, const ledger::Book& book, std::string_view folder, Day today) {
    KRV_TRY(const auto listed, list_with_money(db, book, today, overview::day_rates(book, today)));
    const auto& rows = listed.rows;
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const records::AccountRow& r) { return r.id == folder; });
    // Without statements the overview shows no balance to hide.
    if (found == rows.end()) return {};
    const RowMoney& money = listed.money[static_cast<std::size_t>(found - rows.begin())];
    if (!found->balance || !money.balance) {
        return fail(::fmt::format("{}: остаток неизвестен — введите остаток (0 на день закрытия), затем архивируйте",
                                  found->name));
    }
    if (money.balance->is_zero()) return {};
    return fail(::fmt::format("{}: на счёте {} {} — в архив можно только пустой счёт", found->name, *found->balance,
                              found->currency));
}

}  // namespace korvelin::view::accounts
