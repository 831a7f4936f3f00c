#pragma once
// The portfolio's positions as the structure builder takes them, each bond position
// joined with its hold outcome, and what a default of each issuer would cost today.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/decimal.hpp"
#include "invest/structure.hpp"
#include "invest/trades.hpp"
#include "records/invest_view.hpp"

namespace korvelin::invest {

// A position of the view with what its row does not show.
struct HeldPosition {
    std::string account_id;  // names of two accounts may be the same
    std::string class_code;
    records::PositionRow row;
};

// (broker account id, instrument uid) -> the bond position's outcome; a later position
// of the same key replaces the earlier one.
using OutcomeMap = std::map<std::pair<std::string, std::string>, PositionOutcome>;

struct BondExposure {
    PortfolioItem item;
    PositionOutcome outcome;
};

std::vector<PortfolioItem> portfolio_items(const std::vector<HeldPosition>& positions);
std::vector<records::StructureBlock> structure_blocks(const std::vector<structure::Block>& blocks);
// The positions found in the map, in the positions' order.
std::vector<BondExposure> bond_exposures(const std::vector<HeldPosition>& positions,
                                         const std::vector<PortfolioItem>& items, const OutcomeMap& outcomes);
std::vector<std::pair<PositionOutcome, Decimal>> hold_inputs(const std::vector<BondExposure>& exposures);
// Other issuers before the state, then the larger amount at risk first, then the label.
std::vector<records::IssuerRisk> issuer_risk(const std::vector<BondExposure>& exposures);

}  // namespace korvelin::invest
