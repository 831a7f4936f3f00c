/*
 * Builds the card of one bond for a given position: the computed figures paired with their display
 * form, where days and money become text. bond_card loads the parameters, coupons and events from
 * the store, passes them with the position to metrics::bond_metrics, and has shown() combine the
 * result with the stored parameters.
 */
#include "invest/bond_card.hpp"

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "store/invest_bonds.hpp"

namespace korvelin::invest {

namespace {

records::BondMetrics shown(const store::BondInfo& bond, const metrics::BondFigures& figures, Day today) {
    records::BondMetrics m;
    m.coupon_rate = figures.coupon_rate;
    m.current_yield = figures.current_yield;
    m.ytm = figures.ytm;
    m.ytc = figures.ytc;
    m.duration = figures.duration;
    // Day and amount come as one pair, so the card has both texts or neither.
    if (figures.next_coupon) {
        m.next_coupon = notation::day_text(figures.next_coupon->first);
        m.next_coupon_amount = notation::money_text(figures.next_coupon->second);
    }
    // Strictly later than today: a call dated today is left out, one dated tomorrow is shown.
    if (bond.call_date && *bond.call_date > today) m.call_date = notation::day_text(*bond.call_date);
    m.rating = bond.rating;
    m.risk = bond.risk;
    m.floating = bond.floating;
    m.amortization = bond.amortization;
    m.estimated = figures.estimated;
    m.coupons_year = notation::money_text(figures.coupons_year);
    m.potential = notation::money_text(figures.potential);
    m.potential_net = notation::money_text(figures.potential_net);
    return m;
}

}  // namespace

Result<std::optional<std::pair<records::BondMetrics, metrics::BondFigures>>> bond_card(
    store::Connection& db, std::string_view uid, const BondPosition& position, Day today) {
    using Card = std::pair<records::BondMetrics, metrics::BondFigures>;
    KRV_TRY(const auto bond, store::invest_bonds::load_bond(db, uid));
    // A bond without stored parameters is a success holding an empty optional, so callers must
    // test both layers.
    if (!bond) return std::optional<Card>();
    KRV_TRY(const auto coupons, store::invest_bonds::load_coupons(db, uid));
    KRV_TRY(const auto events, store::invest_bonds::load_events(db, uid));
    const metrics::BondMetricsInput input{.bond = *bond,
                                          .coupons = coupons,
                                          .events = events,
                                          .quantity = position.quantity,
                                          .price = position.price,
                                          .nkd = position.nkd,
                                          .average = position.average};
    auto figures = metrics::bond_metrics(input, today);
    // Has to run before the next line, which moves `figures` into the card.
    auto display = shown(*bond, figures, today);
    return std::optional<Card>(Card{std::move(display), std::move(figures)});
}

}  // namespace korvelin::invest
