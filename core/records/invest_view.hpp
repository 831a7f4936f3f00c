#pragma once
// The investment screen: the broker accounts, each account's latest positions with
// their bond figures, the analytics block (bonds, future payments, the individual
// investment accounts, results, structure and risks) and the daily history. Money as
// money text, days as "%Y-%m-%d", yields and shares in percent (null when absent or
// not finite).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/bond_card.hpp"
#include "records/fields.hpp"
#include "records/invest_results.hpp"

namespace korvelin::records {

struct InvestAccountRow {
    std::string name;
    std::string kind;
    // The latest stored valuation; without one, the value by operations.
    std::optional<std::string> value;
    std::optional<std::string> currency;
    std::optional<std::string> day;
    std::optional<std::string> synced;  // as stored
    std::int64_t operations = 0;
    bool by_operations = false;  // no portfolio loaded: `value` is by operations

    static constexpr std::string_view record_name = "InvestAccountRow";
    static constexpr auto fields() {
        return std::tuple{field("name", &InvestAccountRow::name),         field("kind", &InvestAccountRow::kind),
                          money_field("value", &InvestAccountRow::value),       field("currency", &InvestAccountRow::currency),
                          day_field("day", &InvestAccountRow::day),           field("synced", &InvestAccountRow::synced),
                          field("operations", &InvestAccountRow::operations),
                          field("by_operations", &InvestAccountRow::by_operations)};
    }
    friend bool operator==(const InvestAccountRow&, const InvestAccountRow&) = default;
};

// The decimal texts are the stored ones, unchanged.
struct PositionRow {
    std::string uid;
    std::string account;  // the broker account's name
    std::string ticker;
    std::string name;
    std::string kind;
    std::string quantity;  // trailing zeros removed
    std::optional<std::string> price;
    std::optional<std::string> nkd;
    std::optional<std::string> average;
    std::string value;  // quantity × (price + nkd)
    std::optional<std::string> expected_yield;
    std::string currency;
    std::optional<std::string> maturity;
    std::optional<BondMetrics> bond;
    std::optional<HoldOutcome> hold;

    static constexpr std::string_view record_name = "PositionRow";
    static constexpr auto fields() {
        return std::tuple{field("uid", &PositionRow::uid),
                          field("account", &PositionRow::account),
                          field("ticker", &PositionRow::ticker),
                          field("name", &PositionRow::name),
                          field("kind", &PositionRow::kind),
                          field("quantity", &PositionRow::quantity),
                          money_field("price", &PositionRow::price),
                          money_field("nkd", &PositionRow::nkd),
                          money_field("average", &PositionRow::average),
                          money_field("value", &PositionRow::value),
                          money_field("expected_yield", &PositionRow::expected_yield),
                          field("currency", &PositionRow::currency),
                          day_field("maturity", &PositionRow::maturity),
                          field("bond", &PositionRow::bond),
                          field("hold", &PositionRow::hold)};
    }
    friend bool operator==(const PositionRow&, const PositionRow&) = default;
};

struct BondSummary {
    std::string bonds_value;
    std::optional<double> ytm;
    std::optional<double> inflation;
    std::optional<double> key_rate;
    std::optional<std::string> macro_month;
    std::string coupons_year;
    std::string coupons_year_net;
    std::string potential;
    std::string potential_net;
    std::optional<std::string> horizon;  // the last scheduled payment
    bool estimated = false;

    static constexpr std::string_view record_name = "BondSummary";
    static constexpr auto fields() {
        return std::tuple{money_field("bonds_value", &BondSummary::bonds_value),
                          field("ytm", &BondSummary::ytm),
                          field("inflation", &BondSummary::inflation),
                          field("key_rate", &BondSummary::key_rate),
                          field("macro_month", &BondSummary::macro_month),
                          money_field("coupons_year", &BondSummary::coupons_year),
                          money_field("coupons_year_net", &BondSummary::coupons_year_net),
                          money_field("potential", &BondSummary::potential),
                          money_field("potential_net", &BondSummary::potential_net),
                          day_field("horizon", &BondSummary::horizon),
                          field("estimated", &BondSummary::estimated)};
    }
    friend bool operator==(const BondSummary&, const BondSummary&) = default;
};

// A month ("YYYY-MM") or a year ("2027") of expected payments, before tax.
struct CouponMonth {
    std::string month;
    std::string coupons;
    std::string principal;

    static constexpr std::string_view record_name = "CouponMonth";
    static constexpr auto fields() {
        return std::tuple{field("month", &CouponMonth::month), money_field("coupons", &CouponMonth::coupons),
                          money_field("principal", &CouponMonth::principal)};
    }
    friend bool operator==(const CouponMonth&, const CouponMonth&) = default;
};

struct IisOutcome {
    std::string contributed;
    std::string refunds;
    std::string value_end;
    std::string income;  // value_end - contributed
    std::optional<double> xirr_with;
    std::optional<double> xirr_without;

    static constexpr std::string_view record_name = "IisOutcome";
    static constexpr auto fields() {
        return std::tuple{money_field("contributed", &IisOutcome::contributed), money_field("refunds", &IisOutcome::refunds),
                          money_field("value_end", &IisOutcome::value_end),     money_field("income", &IisOutcome::income),
                          field("xirr_with", &IisOutcome::xirr_with),     field("xirr_without", &IisOutcome::xirr_without)};
    }
    friend bool operator==(const IisOutcome&, const IisOutcome&) = default;
};

struct IisTerm {
    std::string end;
    std::optional<double> rate;
    std::string value_now;
    IisOutcome as_is;
    IisOutcome full;  // the cap filled every year
    std::string early_cost;

    static constexpr std::string_view record_name = "IisTerm";
    static constexpr auto fields() {
        return std::tuple{day_field("end", &IisTerm::end),         field("rate", &IisTerm::rate),
                          money_field("value_now", &IisTerm::value_now), field("as_is", &IisTerm::as_is),
                          field("full", &IisTerm::full),       money_field("early_cost", &IisTerm::early_cost)};
    }
    friend bool operator==(const IisTerm&, const IisTerm&) = default;
};

struct IisAccountRow {
    std::string account;
    std::string opened;
    std::int64_t year = 0;
    std::string contributed;
    std::string base;
    std::string left;
    std::string refund;
    std::string refund_more;
    std::string gross;
    std::optional<std::string> exempt_from;
    std::optional<std::int64_t> term;
    std::optional<IisTerm> full_term;

    static constexpr std::string_view record_name = "IisAccountRow";
    static constexpr auto fields() {
        return std::tuple{field("account", &IisAccountRow::account),
                          day_field("opened", &IisAccountRow::opened),
                          field("year", &IisAccountRow::year),
                          money_field("contributed", &IisAccountRow::contributed),
                          money_field("base", &IisAccountRow::base),
                          money_field("left", &IisAccountRow::left),
                          money_field("refund", &IisAccountRow::refund),
                          money_field("refund_more", &IisAccountRow::refund_more),
                          money_field("gross", &IisAccountRow::gross),
                          day_field("exempt_from", &IisAccountRow::exempt_from),
                          field("term", &IisAccountRow::term),
                          field("full_term", &IisAccountRow::full_term)};
    }
    friend bool operator==(const IisAccountRow&, const IisAccountRow&) = default;
};

struct StructureItem {
    std::string label;
    std::string value;
    double share = 0.0;  // percent of the block's base; null when not finite

    static constexpr std::string_view record_name = "StructureItem";
    static constexpr auto fields() {
        return std::tuple{field("label", &StructureItem::label), money_field("value", &StructureItem::value),
                          field("share", &StructureItem::share)};
    }
    friend bool operator==(const StructureItem&, const StructureItem&) = default;
};

struct StructureBlock {
    std::string title;
    bool bonds = false;  // the shares are of the bonds alone
    std::vector<StructureItem> items;

    static constexpr std::string_view record_name = "StructureBlock";
    static constexpr auto fields() {
        return std::tuple{field("title", &StructureBlock::title), field("bonds", &StructureBlock::bonds),
                          field("items", &StructureBlock::items)};
    }
    friend bool operator==(const StructureBlock&, const StructureBlock&) = default;
};

struct IssuerRisk {
    std::string issuer;
    bool state = false;  // government bonds
    std::string value;
    double share = 0.0;  // of all bonds held; null when not finite
    std::string at_risk;
    std::string to_come;
    std::string rating;
    std::string risk;

    static constexpr std::string_view record_name = "IssuerRisk";
    static constexpr auto fields() {
        return std::tuple{field("issuer", &IssuerRisk::issuer),   field("state", &IssuerRisk::state),
                          money_field("value", &IssuerRisk::value),     field("share", &IssuerRisk::share),
                          money_field("at_risk", &IssuerRisk::at_risk), money_field("to_come", &IssuerRisk::to_come),
                          field("rating", &IssuerRisk::rating),   field("risk", &IssuerRisk::risk)};
    }
    friend bool operator==(const IssuerRisk&, const IssuerRisk&) = default;
};

struct InvestAnalytics {
    std::optional<BondSummary> summary;
    std::vector<CouponMonth> months;
    std::vector<CouponMonth> years;
    std::vector<IisAccountRow> iis;
    std::vector<InvestResult> results;
    std::vector<StructureBlock> structure;
    std::vector<std::string> warnings;
    std::optional<HoldTotals> hold;
    std::vector<IssuerRisk> risk;

    static constexpr std::string_view record_name = "InvestAnalytics";
    static constexpr auto fields() {
        return std::tuple{field("summary", &InvestAnalytics::summary),     field("months", &InvestAnalytics::months),
                          field("years", &InvestAnalytics::years),         field("iis", &InvestAnalytics::iis),
                          field("results", &InvestAnalytics::results),     field("structure", &InvestAnalytics::structure),
                          field("warnings", &InvestAnalytics::warnings),   field("hold", &InvestAnalytics::hold),
                          field("risk", &InvestAnalytics::risk)};
    }
    friend bool operator==(const InvestAnalytics&, const InvestAnalytics&) = default;
};

struct InvestView {
    bool connected = false;
    std::string token_place;
    // Why it is not known whether a token is stored: the store could not be read.
    std::optional<std::string> token_unknown;
    std::vector<InvestAccountRow> accounts;
    std::optional<std::string> as_of;
    std::vector<PositionRow> positions;
    InvestAnalytics analytics;
    std::vector<InvestHistoryDay> history;

    static constexpr std::string_view record_name = "InvestView";
    static constexpr auto fields() {
        return std::tuple{field("connected", &InvestView::connected), field("token_place", &InvestView::token_place),
                          field("token_unknown", &InvestView::token_unknown),
                          field("accounts", &InvestView::accounts),   day_field("as_of", &InvestView::as_of),
                          field("positions", &InvestView::positions), field("analytics", &InvestView::analytics),
                          field("history", &InvestView::history)};
    }
    friend bool operator==(const InvestView&, const InvestView&) = default;
};

}  // namespace korvelin::records
