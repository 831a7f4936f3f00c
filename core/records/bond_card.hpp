/*
 * Declares plain records that carry finished figures to the interface; nothing here computes or
 * checks them. Each record's fields() pairs a JSON name with a member and marks it as plain, day
 * or money, and the writers instantiated in the .cpp file work from that list. BondCard owns its
 * flows, trades and value path by value and takes its hold figures from
 * records/invest_results.hpp, while BondMetrics is a record of its own that the card does not
 * contain. A new member needs its entry in fields() as well, or it takes part in comparison but is
 * not listed for JSON.
 */
#pragma once
// One bond as the investment screens show it: its figures on a position, and the page
// of the bond with its flows, trades, value path and hold figures. Money as money
// text, days as "%Y-%m-%d", yields in percent (null when absent or not finite).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/fields.hpp"
#include "records/invest_results.hpp"

namespace korvelin::records {

struct BondMetrics {
    std::optional<double> coupon_rate;
    std::optional<double> current_yield;
    std::optional<double> ytm;
    std::optional<double> ytc;
    std::optional<double> duration;  // years
    std::optional<std::string> next_coupon;
    std::optional<std::string> next_coupon_amount;  // exactly when next_coupon is
    std::optional<std::string> call_date;           // only while still ahead
    std::string rating;
    std::string risk;
    bool floating = false;
    bool amortization = false;
    bool estimated = false;
    // These three start as empty text, not "0.00", and cannot be null, so whoever fills the record
    // must set each of them to have money text in the answer.
    std::string coupons_year;
    std::string potential;
    std::string potential_net;

    static constexpr std::string_view record_name = "BondMetrics";
    static constexpr auto fields() {
        // The kind of field follows the meaning, not the C++ type: next_coupon and
        // next_coupon_amount are both optional text, so swapping day_field and money_field between
        // them would still compile.
        return std::tuple{field("coupon_rate", &BondMetrics::coupon_rate),
                          field("current_yield", &BondMetrics::current_yield),
                          field("ytm", &BondMetrics::ytm),
                          field("ytc", &BondMetrics::ytc),
                          field("duration", &BondMetrics::duration),
                          day_field("next_coupon", &BondMetrics::next_coupon),
                          money_field("next_coupon_amount", &BondMetrics::next_coupon_amount),
                          day_field("call_date", &BondMetrics::call_date),
                          field("rating", &BondMetrics::rating),
                          field("risk", &BondMetrics::risk),
                          field("floating", &BondMetrics::floating),
                          field("amortization", &BondMetrics::amortization),
                          field("estimated", &BondMetrics::estimated),
                          money_field("coupons_year", &BondMetrics::coupons_year),
                          money_field("potential", &BondMetrics::potential),
                          money_field("potential_net", &BondMetrics::potential_net)};
    }
    // Two absent yields compare equal, but a NaN would make a record differ from its own copy.
    friend bool operator==(const BondMetrics&, const BondMetrics&) = default;
};

// A payment still due to the whole position.
struct BondFlow {
    std::string date;
    std::string kind;  // "купон", "амортизация", "погашение"
    std::string amount;
    bool estimated = false;

    static constexpr std::string_view record_name = "BondFlow";
    static constexpr auto fields() {
        return std::tuple{day_field("date", &BondFlow::date), field("kind", &BondFlow::kind),
                          money_field("amount", &BondFlow::amount), field("estimated", &BondFlow::estimated)};
    }
    friend bool operator==(const BondFlow&, const BondFlow&) = default;
};

// An executed operation with the texts as stored, not read as numbers.
struct BondTrade {
    std::string day;
    std::string kind;
    std::int64_t quantity = 0;
    // Null tells an operation without a price from one whose stored text is empty.
    std::optional<std::string> price;
    std::string payment;

    static constexpr std::string_view record_name = "BondTrade";
    static constexpr auto fields() {
        return std::tuple{day_field("day", &BondTrade::day), field("kind", &BondTrade::kind),
                          field("quantity", &BondTrade::quantity), money_field("price", &BondTrade::price),
                          money_field("payment", &BondTrade::payment)};
    }
    // Compares the texts as they are, so a price of "99.5" differs from "99.50".
    friend bool operator==(const BondTrade&, const BondTrade&) = default;
};

// The position's clean value on a day.
struct PricePoint {
    std::string day;
    // Without accrued coupon interest, and for the whole position rather than for one bond.
    std::string value;

    static constexpr std::string_view record_name = "PricePoint";
    static constexpr auto fields() {
        return std::tuple{day_field("day", &PricePoint::day), money_field("value", &PricePoint::value)};
    }
    friend bool operator==(const PricePoint&, const PricePoint&) = default;
};

struct BondCard {
    std::string sector;
    std::optional<std::string> nominal;
    // Stays 0 until filled, so check it before dividing by it.
    std::int64_t coupons_per_year = 0;
    bool subordinated = false;
    bool qualified = false;
    std::vector<BondFlow> flows;
    std::vector<BondTrade> trades;  // newest first
    std::string coupons_received;
    std::vector<PricePoint> path;
    std::optional<HoldOutcome> hold;
    std::optional<std::string> value_clean;
    std::optional<std::string> cost_clean;

    static constexpr std::string_view record_name = "BondCard";
    static constexpr auto fields() {
        // The flows, trades and path go as plain fields although they hold days and money: the
        // marks for those are in each row's own fields().
        return std::tuple{field("sector", &BondCard::sector),
                          money_field("nominal", &BondCard::nominal),
                          field("coupons_per_year", &BondCard::coupons_per_year),
                          field("subordinated", &BondCard::subordinated),
                          field("qualified", &BondCard::qualified),
                          field("flows", &BondCard::flows),
                          field("trades", &BondCard::trades),
                          money_field("coupons_received", &BondCard::coupons_received),
                          field("path", &BondCard::path),
                          field("hold", &BondCard::hold),
                          money_field("value_clean", &BondCard::value_clean),
                          money_field("cost_clean", &BondCard::cost_clean)};
    }
    // Lists compare element by element in order, so the same trades sorted differently make a
    // different card. HoldOutcome needs its own operator== for this comparison to compile.
    friend bool operator==(const BondCard&, const BondCard&) = default;
};

}  // namespace korvelin::records
