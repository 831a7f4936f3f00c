#pragma once
// The page of one bond: its parameters, the latest position's flows, value path and
// hold figures, and the instrument's executed operations in every account.
#include <string_view>

#include "base/day.hpp"
#include "base/result.hpp"
#include "records/bond_card.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::invest {

// Only reads. Without a bond row or a position the card keeps what can be made: the
// trades and the coupons received.
Result<records::BondCard> invest_bond_view(store::Connection& db, std::string_view uid, Day today);

}  // namespace korvelin::invest
