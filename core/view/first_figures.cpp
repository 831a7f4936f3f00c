/*
 * Works out, from a loaded book, the figures of the whole history that the first overview needs.
 * It first turns down books whose figures could not be used, then takes the extent and the
 * accounts from the operations, counts the unpaired transfers, and collects the findings for each
 * account with snapshots. A refusal is an empty result; a failed query is an error.
 */
#include "view/first_figures.hpp"

#include <set>
#include <string>

#include "ledger/classified.hpp"
#include "store/query.hpp"
#include "view/overview_blocks.hpp"

namespace korvelin::view::first_figures {

Result<std::optional<ledger::KeptFigures>> work_out(store::Connection& db, const ledger::Book& book) {
    using None = std::optional<ledger::KeptFigures>;
    if (!book.read_at || book.kept || book.ops.empty() || !book.memo.days_as_stored()) return None();
    KRV_TRY(const bool odd_rate_days,
            store::query_flag(db, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                  "'cbr_rate') AND EXISTS(SELECT 1 FROM cbr_rate WHERE day NOT GLOB "
                                  "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]')"));
    // One rate day of another shape, such as 2024-1-05, is enough to give no figures at all.
    if (odd_rate_days) return None();
    ledger::KeptFigures out;
    out.stamp = *book.read_at;
    const std::shared_ptr<const ledger::BookExtent> extent = ledger::book::extent(book);
    out.first = extent->first;
    out.last = extent->last;
    out.currencies = extent->currencies;
    std::set<std::string, std::less<>> accounts;
    // Neighbouring operations mostly share an account: one insert per run of them.
    std::string_view last_account;
    for (const ledger::LedgerOp& op : book.ops) {
        // The emptiness test lets the first operation in even when its account is empty text,
        // which would equal the initial `last_account`.
        if (!accounts.empty() && op.account.view() == last_account) continue;
        last_account = op.account.view();
        accounts.emplace(last_account);
    }
    out.accounts.assign(accounts.begin(), accounts.end());
    // Through the book's last day its whole history is the book.
    out.unpaired = overview::unpaired_count(book, extent->last).count;
    KRV_TRY(auto with_balances, store::query_rows<std::string>(db, "SELECT DISTINCT account FROM snapshot"));
    for (auto& [account] : with_balances) {
        KRV_TRY(ledger::KeptSnapshotFindings found, ledger::kept_figures::findings(db, book, account));
        out.snapshots.emplace(std::move(account), std::move(found));
    }
    return None(std::move(out));
}

}  // namespace korvelin::view::first_figures
