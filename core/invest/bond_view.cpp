/*
 * Assembles the display card of one bond from stored rows, with money and days already turned into
 * text. The newest position is read first and, when there is one, fill_position derives the cash
 * flows, value path, hold totals and clean sums from it. The trades, the coupon sum and the bond's
 * parameters are filled in afterwards and don't depend on a position. The card is passed down by
 * reference and completed step by step, so a part that can't be made keeps its default value,
 * while a failed store read ends the whole build with an error.
 */
#include "invest/bond_view.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/saturating.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "invest/bond_card.hpp"
#include "invest/hold.hpp"
#include "invest/money_product.hpp"
#include "invest/trades.hpp"
#include "store/invest.hpp"
#include "store/invest_bonds.hpp"
#include "store/invest_kinds.hpp"
#include "store/invest_text.hpp"
#include "store/query.hpp"

namespace korvelin::invest {

namespace {

namespace text = store::invest_text;
using metrics::BondCashFlowKind;

// The account stays beside the position because fill_position loads that account's operations for
// the hold totals.
struct LatestRow {
    BondPosition position;
    std::string account;
};

// When two accounts hold the bond on the latest day, either row serves.
Result<std::optional<LatestRow>> latest_position(store::Connection& db, std::string_view uid) {
    KRV_TRY(auto rows, (store::query_rows<std::string, std::optional<std::string>, std::optional<std::string>,
                                          std::optional<std::string>, std::string>(
                           db,
                           "SELECT quantity, price, nkd, average, account FROM invest_position "
                           "WHERE instrument = ? ORDER BY day DESC LIMIT 1",
                           uid)));
    if (rows.empty()) return std::optional<LatestRow>();
    auto& [quantity, price, nkd, average, account] = rows.front();
    LatestRow row;
    // A quantity, price or nkd that gives no number counts as zero, but the average stays none, so
    // that fill_position can leave the cost out instead of showing a cost of zero.
    row.position.quantity = text::read_decimal_or(quantity, Decimal{});
    row.position.price = text::read_optional_decimal(price).value_or(Decimal{});
    row.position.nkd = text::read_optional_decimal(nkd).value_or(Decimal{});
    row.position.average = text::read_optional_decimal(average);
    row.account = std::move(account);
    return std::optional<LatestRow>(std::move(row));
}

// Newest first by operation time, though only the day is handed on. Rows of all accounts are
// taken, while the hold totals in fill_position use the operations of one account.
Result<std::vector<records::BondTrade>> executed_trades(store::Connection& db, std::string_view uid) {
    return store::query_all(
        db,
        "SELECT day, kind, quantity, price, payment FROM invest_operation "
        "WHERE instrument = ? AND state = 'EXECUTED' ORDER BY time DESC",
        [](const store::Statement& row) -> Result<records::BondTrade> {
            KRV_TRY(auto columns,
                    (store::read_columns<std::string, std::string, std::int64_t, std::optional<std::string>,
                                         std::string>(row)));
            auto& [day, kind, quantity, price, payment] = columns;
            return records::BondTrade{std::move(day), std::move(kind), quantity, std::move(price), std::move(payment)};
        },
        uid);
}

std::string coupons_received(const std::vector<records::BondTrade>& trades) {
    Decimal sum;
    for (const auto& trade : trades) {
        if (store::invest_kinds::operation_group(trade.kind) != store::invest_kinds::OperationGroup::coupon) continue;
        // A payment that can't be read is passed over, so the sum covers the readable ones;
        // without coupons the text is that of zero.
        if (auto payment = text::read_decimal(trade.payment)) sum = saturating::plus(sum, *payment);
    }
    return notation::money_text(sum);
}

std::string flow_kind_text(BondCashFlowKind kind) {
    switch (kind) {
        case BondCashFlowKind::Coupon: return "купон";
        case BondCashFlowKind::Amortisation: return "амортизация";
        case BondCashFlowKind::Redemption: return "погашение";
    }
    return "купон";
}

std::vector<ScheduledFlow> scheduled(const std::vector<metrics::BondCashFlow>& flows) {
    std::vector<ScheduledFlow> out;
    out.reserve(flows.size());
    // The third value is true for every kind but a coupon, so it marks amortisation and
    // redemption, the flows that give principal back.
    for (const auto& flow : flows) out.push_back({flow.date, flow.amount, flow.kind != BondCashFlowKind::Coupon});
    return out;
}

// The parts that need both the bond's figures and the latest position.
Status fill_position(store::Connection& db, std::string_view uid, const LatestRow& row, Day today,
                     records::BondCard& card) {
    const BondPosition& position = row.position;
    KRV_TRY(auto known, bond_card(db, uid, position, today));
    // Without figures the card keeps none of the position's parts, not even the clean value, which
    // would need only the quantity and price.
    if (!known) return {};
    const metrics::BondFigures& figures = known->second;

    if (figures.ytm) {
        KRV_TRY(const auto coupons, store::invest_bonds::load_coupons(db, uid));
        // HeldBond holds references, so the coupons are kept in a named local that outlives it,
        // and the flows belong to `known`, which lives to the end of the function.
        const hold::HeldBond held{.flows = figures.flows, .coupons = coupons, .quantity = position.quantity};
        for (const auto& point : hold::value_path(held, *figures.ytm, today))
            card.path.push_back({notation::day_text(point.day), notation::money_text(point.value)});
    }

    KRV_TRY(auto operations, store::invest::load_operations(db, row.account));
    // The account's operations cover all its instruments. One without an instrument compares
    // unequal to the uid and is dropped as well.
    std::erase_if(operations, [&](const store::InvestOperation& op) { return op.instrument != uid; });
    const PositionOutcome outcome = trades::position_outcome(operations, scheduled(figures.flows), today);
    // What the position is worth with accrued interest: 10 bonds at 950 with 12.50 of nkd each
    // give 10 * 962.50 = 9625, while value_clean below leaves the nkd out and gives 9500.
    const Decimal dirty = saturating::times(position.quantity, saturating::plus(position.price, position.nkd));
    card.hold = format_totals(outcome, dirty);

    card.value_clean = money_product_text(position.quantity, position.price);
    if (position.average) card.cost_clean = money_product_text(position.quantity, *position.average);

    for (const auto& flow : figures.flows)
        card.flows.push_back(
            {notation::day_text(flow.date), flow_kind_text(flow.kind), notation::money_text(flow.amount), flow.estimated});
    return {};
}

}  // namespace

Result<records::BondCard> invest_bond_view(store::Connection& db, std::string_view uid, Day today) {
    KRV_TRY(const auto bond, store::invest_bonds::load_bond(db, uid));
    records::BondCard card;
    KRV_TRY(const auto latest, latest_position(db, uid));
    if (latest) KRV_CHECK(fill_position(db, uid, *latest, today, card));

    KRV_TRY(card.trades, executed_trades(db, uid));
    // Sums the trades just stored in the card, so it has to come after them.
    card.coupons_received = coupons_received(card.trades);

    // A named default record, so that `shown` can refer to it until the return when the bond has
    // no stored row; the parameters then keep their defaults and the nominal stays unset.
    const store::BondInfo empty;
    const store::BondInfo& shown = bond ? *bond : empty;
    card.sector = shown.sector;
    if (shown.nominal) card.nominal = notation::money_text(*shown.nominal);
    card.coupons_per_year = shown.coupons_per_year;
    card.subordinated = shown.subordinated;
    card.qualified = shown.qualified;
    return card;
}

}  // namespace korvelin::invest
