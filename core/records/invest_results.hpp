#pragma once
// The investment screen's results: each broker account's result (and "Всего" for all
// of them), holding a bond to maturity against selling it now, and the daily value of
// all broker accounts. Money as money text, days as "%Y-%m-%d", yields and shares in
// percent (null when absent or not finite).
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct InvestResult {
    std::string label;  // the account's name, or "Всего"
    std::string invested;
    std::string withdrawn;
    std::string value;
    std::string coupons;
    std::string dividends;
    std::string taxes;  // as summed, so normally negative
    std::string fees;
    std::string price;  // the rest of `total`: revaluation and sales
    std::string total;
    std::optional<double> total_pct;
    std::optional<double> xirr;
    std::optional<std::string> since;  // the first deposit
    std::optional<std::string> day;    // of `value`

    static constexpr std::string_view record_name = "InvestResult";
    static constexpr auto fields() {
        return std::tuple{field("label", &InvestResult::label),         money_field("invested", &InvestResult::invested),
                          money_field("withdrawn", &InvestResult::withdrawn), money_field("value", &InvestResult::value),
                          money_field("coupons", &InvestResult::coupons),     money_field("dividends", &InvestResult::dividends),
                          money_field("taxes", &InvestResult::taxes),         money_field("fees", &InvestResult::fees),
                          money_field("price", &InvestResult::price),         money_field("total", &InvestResult::total),
                          field("total_pct", &InvestResult::total_pct), field("xirr", &InvestResult::xirr),
                          day_field("since", &InvestResult::since),         day_field("day", &InvestResult::day)};
    }
    friend bool operator==(const InvestResult&, const InvestResult&) = default;
};

// One bond position.
struct HoldOutcome {
    std::string paid;
    std::string received;
    std::string to_come;
    std::string total;     // received + to_come - paid
    std::string sell_now;  // value + received - paid
    std::optional<double> xirr;
    std::string at_risk;  // paid - received, not below zero

    static constexpr std::string_view record_name = "HoldOutcome";
    static constexpr auto fields() {
        return std::tuple{money_field("paid", &HoldOutcome::paid),         money_field("received", &HoldOutcome::received),
                          money_field("to_come", &HoldOutcome::to_come),   money_field("total", &HoldOutcome::total),
                          money_field("sell_now", &HoldOutcome::sell_now), field("xirr", &HoldOutcome::xirr),
                          money_field("at_risk", &HoldOutcome::at_risk)};
    }
    friend bool operator==(const HoldOutcome&, const HoldOutcome&) = default;
};

// All bond positions together, with one return over all their flows.
struct HoldTotals {
    std::string paid;
    std::string received;
    std::string to_come;
    std::string total;
    std::string sell_now;
    std::optional<double> xirr;

    static constexpr std::string_view record_name = "HoldTotals";
    static constexpr auto fields() {
        return std::tuple{money_field("paid", &HoldTotals::paid),       money_field("received", &HoldTotals::received),
                          money_field("to_come", &HoldTotals::to_come), money_field("total", &HoldTotals::total),
                          money_field("sell_now", &HoldTotals::sell_now), field("xirr", &HoldTotals::xirr)};
    }
    friend bool operator==(const HoldTotals&, const HoldTotals&) = default;
};

struct InvestHistoryDay {
    std::string day;
    std::string value;  // cash + securities, rounded once
    std::string cash;
    std::string securities;
    std::string invested;  // net deposits up to the day

    static constexpr std::string_view record_name = "InvestHistoryDay";
    static constexpr auto fields() {
        return std::tuple{day_field("day", &InvestHistoryDay::day), money_field("value", &InvestHistoryDay::value),
                          money_field("cash", &InvestHistoryDay::cash), money_field("securities", &InvestHistoryDay::securities),
                          money_field("invested", &InvestHistoryDay::invested)};
    }
    friend bool operator==(const InvestHistoryDay&, const InvestHistoryDay&) = default;
};

}  // namespace korvelin::records
