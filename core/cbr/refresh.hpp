#pragma once
// Brings cbr_rate up to date from the central bank for every foreign currency of the
// stored statements.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/result.hpp"
#include "cbr/site.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::cbr {

struct RateRefresh {
    std::string currency;
    std::uint64_t changed = 0;      // rows inserted or corrected
    std::optional<Day> last_day;    // the answer's last record, else the last stored day
};

// One outcome per foreign currency, in the order the database groups them. Each
// currency is committed on its own; a failure returns only the error, and what was
// committed before it stays. Nothing is requested when the statements hold only roubles.
Result<std::vector<RateRefresh>> refresh_rates(store::Connection& db, Day today, const Site& site = Site{});

}  // namespace korvelin::cbr
