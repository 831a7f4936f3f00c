#pragma once
// How the portfolio is spread: by asset class, issuer, and for bonds by rating, term to
// maturity and coupon type, with the two concentration warnings. Pure; nothing fails.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"

namespace korvelin::invest {

// One position as the structure and risk analyses see it.
struct PortfolioItem {
    std::string name;
    std::string ticker;
    std::string class_code;  // the exchange's class of the instrument
    std::string kind;
    std::string rating;  // of the bond data; empty without it
    std::string risk;    // "низкий", "средний", "высокий" or empty
    Decimal value;
    std::optional<Day> maturity;
    bool floating = false;

    friend bool operator==(const PortfolioItem&, const PortfolioItem&) = default;
};

// The next item of kind "bond" from `cursor` on, which moves past it; none at the end.
std::optional<PortfolioItem> next_bond_position(std::vector<PortfolioItem>::const_iterator& cursor,
                                                std::vector<PortfolioItem>::const_iterator end);

namespace structure {

using StructurePosition = PortfolioItem;

struct ShareRow {
    std::string label;
    Decimal value;
    double share = 0.0;  // percent of the total
};

struct Block {
    std::string title;
    std::vector<ShareRow> items;
    bool bonds = false;  // the shares are of the bonds alone
};

struct Structure {
    std::vector<Block> blocks;  // always the five
    std::vector<std::string> warnings;
};

// Government bonds: a bond whose class code begins "SU" or whose name begins "ОФЗ".
bool government_bond(const StructurePosition& position);
std::string asset_class(const StructurePosition& position);
std::string issuer(const StructurePosition& position);
std::string rating_bucket(const StructurePosition& position);
std::string term_bucket(const StructurePosition& position, Day today);
std::string coupon_bucket(const StructurePosition& position);

// In label order; the map is consumed.
std::vector<ShareRow> share_rows(std::map<std::string, Decimal> values, const Decimal& total);
Structure build(const std::vector<StructurePosition>& positions, Day today);

}  // namespace structure
}  // namespace korvelin::invest
