#pragma once
// A bond's parameters, coupon schedule and redemption and offer events, stored once a
// bond and read back by the bond analytics.
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "store/invest_records.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::store::invest_bonds {

// Replaces everything stored for the bond, all or nothing. The bond's instrument must
// be stored first (the foreign key).
Status save_bond(Connection& db, const BondInfo& bond, const std::vector<BondCoupon>& coupons,
                 const std::vector<BondEvent>& events);
// None without a row; a stored date or nominal that does not read is none.
Result<std::optional<BondInfo>> load_bond(Connection& db, std::string_view uid);
// Ascending by day; a pay that is no number reads as 0.
Result<std::vector<BondCoupon>> load_coupons(Connection& db, std::string_view uid);
// Ascending by day; a pay or value that is no number is none.
Result<std::vector<BondEvent>> load_events(Connection& db, std::string_view uid);

}  // namespace korvelin::store::invest_bonds
