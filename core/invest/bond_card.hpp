#pragma once
// One bond on one position size: its stored parameters, coupons and events, the
// figures made from them, and those figures as the screens show them.
#include <optional>
#include <string_view>
#include <utility>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "invest/metrics.hpp"
#include "records/bond_card.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::invest {

struct BondPosition {
    Decimal quantity;
    Decimal price;  // clean, of one bond; 0 when unknown
    Decimal nkd;    // of one bond; 0 when unknown
    std::optional<Decimal> average;
};

// None when the bond has no stored parameters; its coupons and events are then not read.
Result<std::optional<std::pair<records::BondMetrics, metrics::BondFigures>>> bond_card(
    store::Connection& db, std::string_view uid, const BondPosition& position, Day today);

}  // namespace korvelin::invest
