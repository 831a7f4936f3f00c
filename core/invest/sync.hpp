#pragma once
// One whole synchronisation with the broker: accounts, their new operations, today's
// portfolios, instruments met for the first time, bond parameters, then closes and the
// daily history brought up to date.
#include <cstdint>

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
    friend bool operator==(const SyncSummary&, const SyncSummary&) = default;
};

// Every store call commits by itself: a run stopped by an error keeps what it finished.
Result<SyncSummary> run(store::Connection& db, api::ApiCall& api, Moment now);
// Closes of every traded instrument up to `today` (the last stored day asked again,
// so an intraday price never stays a day's close), then every account's history.
Status rebuild_history(store::Connection& db, api::ApiCall& api, Day today);

}  // namespace korvelin::invest::sync
