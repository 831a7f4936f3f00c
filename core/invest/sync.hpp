#pragma once
// One whole synchronisation with the broker: accounts, their new operations, today's
// portfolios, instruments met for the first time, bond parameters, then closes and the
// daily history brought up to date.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/moment.hpp"
#include "base/result.hpp"
#include "invest/api.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::invest::sync {

struct SyncSummary {
    std::uint64_t account_count = 0;
    std::uint64_t operations_new = 0;
    std::uint64_t position_count = 0;
    std::uint64_t bonds_loaded = 0;
    // Stored operations removed before asking: their sum was one no ledger can post.
    std::uint64_t unpostable_removed = 0;
    // Accounts whose answer was refused whole, nothing of them written: their operations
    // together are past what a ledger can post.
    std::vector<std::string> refused_accounts;
    friend bool operator==(const SyncSummary&, const SyncSummary&) = default;
};

// Asks first and writes after, one transaction per account (the account, its operations
// and portfolio), one for the instruments and bonds and one for the candles and the
// histories; none is open during a request. A run stopped by an error keeps the
// batches it finished and what its stopping step had brought before the failed request.
// An account whose operations would carry its sum past the kopeck range is refused,
// nothing of it written, and the others sync as usual.
Result<SyncSummary> run(store::Connection& db, api::ApiCall& api, Moment now);
// What the run tells of the refused accounts, one sentence each: "Т-Инвестиции: ответ
// не разобран: сумма операций счёта {account} слишком большая"; none when none was.
std::optional<std::string> refusal(const SyncSummary& summary);
// Closes of every traded instrument up to `today` (the last stored day asked again,
// so an intraday price never stays a day's close), then every account's history, both
// stored in one transaction once every close was received; after a failed request the
// closes received before it are stored alone. Inside a caller's open transaction its
// writes run there.
Status rebuild_history(store::Connection& db, api::ApiCall& api, Day today);

}  // namespace korvelin::invest::sync
