#pragma once
// Income sources of the budget: parties whose incoming money is distributed, with
// their usual pay days (days of the month, stored as "5,20").
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::source {

struct PayoutSource {
    std::int64_t party = 0;
    std::string label;
    std::vector<std::uint32_t> days;  // distinct, increasing, 1..31

    bool operator==(const PayoutSource&) const = default;
};

// Pieces separated by spaces, commas and semicolons, each a day 1..31 (a leading
// "+" allowed); sorted, repeats dropped. The first bad piece fails the call with
// "день выплаты 1–31: {piece}".
Result<std::vector<std::uint32_t>> parse_pay_days(std::string_view text);
// Parties whose income is distributed, by label.
Result<std::vector<PayoutSource>> distributed_parties(Connection& db);
// Marks a party's income as distributed or not and stores its pay days ("5,20", or
// NULL for none). The owner's income is never distributed.
Status set_source(Connection& db, std::int64_t party, bool distribute, std::string_view pay_days);

}  // namespace korvelin::store::source
