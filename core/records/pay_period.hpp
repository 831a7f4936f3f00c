#pragma once
// One element of the answer of `pay_periods`: from a payout to the day before the next.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

struct PayPeriod {
    std::string start;                   // the day of the payout that opens the period
    std::string end;                     // its last day
    std::string source;                  // the paying party's label; "" for the unnamed source
    std::optional<std::string> nominal;  // the scheduled pay day the payout answers

    static constexpr std::string_view record_name = "PayPeriod";
    static constexpr auto fields() {
        return std::tuple{day_field("start", &PayPeriod::start), day_field("end", &PayPeriod::end),
                          field("source", &PayPeriod::source), day_field("nominal", &PayPeriod::nominal)};
    }
    friend bool operator==(const PayPeriod&, const PayPeriod&) = default;
};

}  // namespace korvelin::records
