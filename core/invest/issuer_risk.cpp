/*
 * Turns held positions into what the portfolio view shows: items for the structure builder, its
 * blocks as text, and a table of what each issuer's default would cost. portfolio_items makes one
 * item per position in the same order, and bond_exposures joins the two lists by index, so neither
 * may be reordered or filtered in between. The exposures then feed both hold_inputs and
 * issuer_risk. Amounts arrive as text in the rows and are parsed back before any arithmetic.
 */
#include "invest/issuer_risk.hpp"

#include <algorithm>
#include <cmath>

#include "base/saturating.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"

namespace korvelin::invest {

namespace {

using saturating::plus;

// Text that does not parse counts as zero, so one unreadable amount lowers a sum instead of
// failing the whole view.
Decimal read_back(const std::string& text) {
    auto value = Decimal::parse(text);
    return value ? *value : Decimal{};
}

struct IssuerSums {
    bool state = false;
    std::string rating;
    std::string risk;
    Decimal value;
    Decimal at_risk;
    Decimal to_come;
};

}  // namespace

std::vector<PortfolioItem> portfolio_items(const std::vector<HeldPosition>& positions) {
    std::vector<PortfolioItem> items;
    items.reserve(positions.size());
    for (const HeldPosition& p : positions) {
        const records::PositionRow& row = p.row;
        PortfolioItem item;
        item.name = row.name;
        item.ticker = row.ticker;
        item.class_code = p.class_code;
        item.kind = row.kind;
        if (row.bond) {
            item.rating = row.bond->rating;
            item.risk = row.bond->risk;
            item.floating = row.bond->floating;
        }
        item.value = read_back(row.value);
        // A missing or unreadable day leaves the item's maturity at its default.
        if (row.maturity)
            if (auto day = notation::parse_day(*row.maturity)) item.maturity = *day;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<records::StructureBlock> structure_blocks(const std::vector<structure::Block>& blocks) {
    std::vector<records::StructureBlock> out;
    for (const structure::Block& block : blocks) {
        // A block without rows is dropped, so the result may be shorter than the input.
        if (block.items.empty()) continue;
        records::StructureBlock shown{.title = block.title, .bonds = block.bonds, .items = {}};
        for (const structure::ShareRow& item : block.items)
            shown.items.push_back({item.label, notation::money_text(item.value), item.share});
        out.push_back(std::move(shown));
    }
    return out;
}

std::vector<BondExposure> bond_exposures(const std::vector<HeldPosition>& positions,
                                         const std::vector<PortfolioItem>& items, const OutcomeMap& outcomes) {
    std::vector<BondExposure> out;
    // The index ties a position to its item; a position without an outcome is skipped, so from
    // here on indexes no longer match the positions.
    for (std::size_t i = 0; i < positions.size() && i < items.size(); ++i) {
        const auto found = outcomes.find({positions[i].account_id, positions[i].row.uid});
        if (found != outcomes.end()) out.push_back({items[i], found->second});
    }
    return out;
}

std::vector<std::pair<PositionOutcome, Decimal>> hold_inputs(const std::vector<BondExposure>& exposures) {
    std::vector<std::pair<PositionOutcome, Decimal>> out;
    out.reserve(exposures.size());
    for (const BondExposure& e : exposures) out.emplace_back(e.outcome, e.item.value);
    return out;
}

std::vector<records::IssuerRisk> issuer_risk(const std::vector<BondExposure>& exposures) {
    Decimal total;
    // Shares are taken of the exposures' total, not of the whole portfolio.
    for (const BondExposure& e : exposures) total = plus(total, e.item.value);
    std::map<std::string, IssuerSums> issuers;
    for (const BondExposure& e : exposures) {
        auto [at, fresh] = issuers.try_emplace(structure::issuer(e.item));
        IssuerSums& sums = at->second;
        // State, rating and risk come from the issuer's first exposure; later ones only add to the
        // sums.
        if (fresh) {
            sums.state = structure::asset_class(e.item) == "ОФЗ";
            sums.rating = e.item.rating;
            sums.risk = e.item.risk;
        }
        sums.value = plus(sums.value, e.item.value);
        sums.at_risk = plus(sums.at_risk, e.outcome.at_risk);
        sums.to_come = plus(sums.to_come, e.outcome.to_come);
    }
    std::vector<records::IssuerRisk> rows;
    for (auto& [label, sums] : issuers) {
        double share = 0.0;
        // A zero total or a failed division leaves the share at 0; otherwise 250 of 1000 gives
        // 0.25, shown as 25.
        if (!total.is_zero())
            if (auto ratio = sums.value.div(total)) share = ratio->to_double() * 100.0;
        rows.push_back({.issuer = label,
                        .state = sums.state,
                        .value = notation::money_text(sums.value),
                        .share = share,
                        .at_risk = notation::money_text(sums.at_risk),
                        .to_come = notation::money_text(sums.to_come),
                        .rating = sums.rating,
                        .risk = sums.risk});
    }
    // The map yields rows by label, and the stable sort keeps that order for ties. Amounts are
    // compared as read back from their text, so those that print alike tie.
    std::stable_sort(rows.begin(), rows.end(), [](const records::IssuerRisk& a, const records::IssuerRisk& b) {
        if (a.state != b.state) return !a.state;
        return read_back(a.at_risk) > read_back(b.at_risk);
    });
    return rows;
}

}  // namespace korvelin::invest
