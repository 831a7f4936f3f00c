/*
 * Assembles the investment screen from stored accounts, positions and operations. Each account
 * with a latest day is read into one shared Collected: its positions become valued rows, and bonds
 * with a card also leave a holding and an outcome there. The rows are then sorted, and the bond
 * summary, coupon calendar, structure, hold totals and risk are worked out from that same
 * collection. Accounts without a latest day add no positions and get a value worked out from their
 * operations. The order matters: the summary supplies the yield used for the individual accounts,
 * and the position rows are moved into the view only after the analytics have read them.
 */
#include "view/invest_view.hpp"

#include <algorithm>

#include "base/saturating.hpp"
#include "cbr/macros.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "invest/bond_card.hpp"
#include "invest/bond_summary.hpp"
#include "invest/history_view.hpp"
#include "invest/issuer_risk.hpp"
#include "invest/results.hpp"
#include "invest/structure.hpp"
#include "invest/trades.hpp"
#include "store/invest.hpp"
#include "store/invest_kinds.hpp"
#include "store/query.hpp"
#include "view/invest_iis.hpp"

namespace korvelin::view {

// The screen shows the broker module's figures throughout.
using namespace invest;

using store::invest_kinds::InstrumentKind;
using store::invest_kinds::instrument_kind;

namespace {

// The left join keeps a position whose instrument is not stored. Columns are read by place, so a
// change here needs the same change in position_row. There is no ORDER BY: rows come in whatever
// order the database gives.
constexpr const char* kPositionQuery =
    "SELECT p.instrument, COALESCE(i.ticker, ''), COALESCE(i.name, p.instrument), p.kind, p.quantity, p.price, "
    "p.nkd, p.average, p.yield, p.currency, i.maturity, COALESCE(i.class_code, '') FROM invest_position p "
    "LEFT JOIN invest_instrument i ON i.uid = p.instrument WHERE p.account = ? AND p.day = ?";

// Absent and unreadable text both give nullopt, so the caller decides whether that counts as zero
// or stays unknown.
std::optional<Decimal> decimal_of(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto value = Decimal::parse(*text);
    if (!value) return std::nullopt;
    return *value;
}

Decimal value_text_back(const std::string& text) {
    auto value = Decimal::parse(text);
    return value ? *value : Decimal{};
}

// The positions of one account's latest day, valued, with their bond cards; each bond
// position with a card adds its holding and its outcome.
struct Collected {
    std::vector<HeldPosition> positions;
    // Only bonds with a card are here, so this list can be shorter than `positions` and their
    // indexes do not correspond.
    std::vector<BondHolding> holdings;
    // Keyed by account id and uid together: the same bond held in two accounts keeps two outcomes.
    OutcomeMap outcomes;
};

// `account.latest` must be set, as it is dereferenced unchecked. Results are appended to `into`,
// so a failure midway leaves the rows gathered so far in it.
Status collect_account(store::Connection& db, const store::InvestAccount& account, Day today, Collected& into) {
    // Loaded once per account and filtered for each bond below, instead of a query per position.
    KRV_TRY(const auto operations, store::invest::load_operations(db, std::string_view(account.id)));
    KRV_TRY(const auto rows,
            store::query_all(db, kPositionQuery, position_row, account.id, notation::day_text(account.latest->day)));
    for (const PositionColumns& c : rows) {
        const Decimal quantity = decimal_of(c.quantity).value_or(Decimal{});
        const Decimal price = decimal_of(c.price).value_or(Decimal{});
        const Decimal nkd = decimal_of(c.nkd).value_or(Decimal{});
        // Accrued interest is per unit, so it joins the price before multiplying: 10 units at 950
        // with 12.50 accrued give 10 × 962.50 = 9625. A missing price or interest enters as a
        // default Decimal, while the row keeps the stored text, absent or not.
        const Decimal value = saturating::times(quantity, saturating::plus(price, nkd));
        records::PositionRow row{.uid = c.uid,
                                 .account = account.name,
                                 .ticker = c.ticker,
                                 .name = c.name,
                                 .kind = c.kind,
                                 .quantity = quantity.normalize().to_string(),
                                 .price = c.price,
                                 .nkd = c.nkd,
                                 .average = c.average,
                                 .value = notation::money_text(value),
                                 .expected_yield = c.yield,
                                 .currency = c.currency,
                                 .maturity = c.maturity,
                                 .bond = std::nullopt,
                                 .hold = std::nullopt};
        if (instrument_kind(c.kind) == InstrumentKind::bond) {
            // The average stays optional here, unlike the price, so that an unknown purchase price
            // is not taken for zero.
            const BondPosition position{.quantity = quantity, .price = price, .nkd = nkd, .average = decimal_of(c.average)};
            KRV_TRY(auto card, bond_card(db, c.uid, position, today));
            // Without a card the position is still listed, with `bond` and `hold` empty, but takes
            // no part in the holdings or outcomes.
            if (card) {
                auto& [metrics, figures] = *card;
                std::vector<ScheduledFlow> flows = scheduled_flows(figures.flows);
                // Must run before `flows` is moved into the holding below; likewise
                // `format_totals` reads `outcome` before the map takes it.
                PositionOutcome outcome =
                    trades::position_outcome(instrument_operations(operations, c.uid), flows, today);
                row.bond = std::move(metrics);
                row.hold = format_totals(outcome, value);
                into.outcomes.insert_or_assign({account.id, c.uid}, std::move(outcome));
                into.holdings.push_back({.value = value,
                                         .flows = std::move(flows),
                                         .coupons_year = figures.coupons_year,
                                         .potential = figures.potential,
                                         .potential_net = figures.potential_net,
                                         .estimated = figures.estimated});
            }
        }
        into.positions.push_back({account.id, c.class_code, std::move(row)});
    }
    return {};
}

}  // namespace

Result<PositionColumns> position_row(const store::Statement& row) {
    // The inner parentheses keep the commas of the template arguments from splitting the macro's
    // arguments. Optional types stand where the query can return NULL. Two columns of the same
    // type swapped by mistake would still compile.
    KRV_TRY(auto columns, (store::read_columns<std::string, std::string, std::string, std::string, std::string,
                                               std::optional<std::string>, std::optional<std::string>,
                                               std::optional<std::string>, std::optional<std::string>, std::string,
                                               std::optional<std::string>, std::string>(row)));
    auto& [uid, ticker, name, kind, quantity, price, nkd, average, yield, currency, maturity, class_code] = columns;
    return PositionColumns{std::move(uid),     std::move(ticker),   std::move(name),    std::move(kind),
                           std::move(quantity), std::move(price),   std::move(nkd),     std::move(average),
                           std::move(yield),   std::move(currency), std::move(maturity), std::move(class_code)};
}

// Gives one row per account in the same order, which invest_view relies on to find a row by its
// account's index. An account without a latest day keeps the default value, currency and day.
std::vector<records::InvestAccountRow> account_rows(const std::vector<store::InvestAccount>& accounts) {
    std::vector<records::InvestAccountRow> rows;
    rows.reserve(accounts.size());
    for (const store::InvestAccount& a : accounts) {
        records::InvestAccountRow row;
        row.name = a.name;
        row.kind = a.kind;
        row.operations = a.operation_count;
        if (a.latest) {
            row.value = notation::money_text(a.latest->total);
            row.currency = a.latest->currency;
            row.day = notation::day_text(a.latest->day);
            row.synced = a.latest->synced;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<store::InvestOperation> instrument_operations(const std::vector<store::InvestOperation>& operations,
                                                          const std::string& uid) {
    std::vector<store::InvestOperation> out;
    for (const store::InvestOperation& op : operations)
        if (op.instrument == uid) out.push_back(op);
    return out;
}

// Compares parsed numbers, since as text "900.00" would come before "1000.00".
bool positions_order(const records::PositionRow& a, const records::PositionRow& b) {
    return value_text_back(a.value) > value_text_back(b.value);
}

Result<records::InvestView> invest_view(store::Connection& db, const korvelin::ledger::Book& book, bool connected, Day today) {
    KRV_TRY(const std::vector<store::InvestAccount> accounts, store::invest::load_accounts(db));
    Collected collected;
    for (const store::InvestAccount& account : accounts)
        if (account.latest) KRV_CHECK(collect_account(db, account, today, collected));
    std::vector<HeldPosition>& positions = collected.positions;
    // Rows of equal value keep the order of their accounts. Sort before `portfolio_items`: the
    // items are built from this list, and `bond_exposures` later takes both together.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const HeldPosition& a, const HeldPosition& b) { return positions_order(a.row, b.row); });

    records::InvestView view;
    view.connected = connected;
    view.token_place = kTokenPlace;
    records::InvestAnalytics& analytics = view.analytics;

    KRV_TRY(const std::optional<cbr::MacroPoint> month, cbr::macros::latest(db));
    auto [summary, yield] = bond_summary(collected.holdings, month, today);
    analytics.summary = std::move(summary);
    CouponCalendar calendar = coupon_calendar(collected.holdings, today);
    analytics.months = std::move(calendar.months);
    analytics.years = std::move(calendar.years);
    // `yield` comes from the bond summary and serves as the assumed growth rate, so the summary
    // has to be worked out first.
    KRV_TRY(analytics.iis, view::invest_iis::build(db, book, today, yield));
    KRV_TRY(analytics.results, results::build(db, today));

    const std::vector<PortfolioItem> items = portfolio_items(positions);
    structure::Structure spread = structure::build(items, today);
    analytics.structure = structure_blocks(spread.blocks);
    analytics.warnings = std::move(spread.warnings);
    // Built once and shared, so the hold totals and the issuer risk rest on the same exposures.
    const std::vector<BondExposure> exposures = bond_exposures(positions, items, collected.outcomes);
    analytics.hold = trades::hold_totals(hold_inputs(exposures));
    analytics.risk = issuer_risk(exposures);

    // The newest day among the accounts: with latest days of 3 May and 5 May the screen says 5
    // May, though the first account's positions are of the 3rd. With no latest day at all it stays
    // unset.
    std::optional<Day> as_of;
    for (const store::InvestAccount& a : accounts)
        if (a.latest && (!as_of || a.latest->day > *as_of)) as_of = a.latest->day;
    if (as_of) view.as_of = notation::day_text(*as_of);
    view.accounts = account_rows(accounts);
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        // These are the accounts skipped during collection; `by_operations` marks their value as
        // derived from operations and not from a stored total.
        if (accounts[i].latest) continue;
        KRV_TRY(const auto operations, store::invest::load_operations(db, std::string_view(accounts[i].id)));
        KRV_TRY(const Decimal value, results::value_by_operations(db, accounts[i], operations, today));
        records::InvestAccountRow& row = view.accounts[i];
        row.value = notation::money_text(value);
        row.currency = "RUB";
        row.by_operations = true;
    }
    view.positions.reserve(positions.size());
    // Leaves the collected rows moved-from, so any new analytics that read them belong above this
    // loop.
    for (HeldPosition& p : positions) view.positions.push_back(std::move(p.row));
    KRV_TRY(view.history, history_view(db));
    return view;
}

}  // namespace korvelin::view
