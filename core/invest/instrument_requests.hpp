#pragma once
// What an instrument is, and for a bond its parameters, whole coupon schedule and its
// redemption and offer dates.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "invest/api.hpp"
#include "store/invest_records.hpp"

namespace korvelin::invest::api {

struct BondDetails {
    store::BondInfo info;
    std::vector<store::BondCoupon> coupons;
    std::vector<store::BondEvent> events;  // redemptions first, then offers
};

// None when the broker describes no instrument under the uid, a paper it no longer
// knows included: the caller asks again another time.
Result<std::optional<store::InvestInstrument>> get_instrument(ApiCall& api, const std::string& uid);
// None when the broker describes no bond under the uid; all or nothing otherwise.
Result<std::optional<BondDetails>> get_bond_details(ApiCall& api, const std::string& uid);

// The readers fail an answer holding a number that is there but cannot be read, with
// the text naming the method whose answer it is. A count past reason (coupons a year
// past 365, a coupon period past 36,600 days, a coupon number outside 1…100,000, an
// event number outside 0…100,000) reads as none.

// From the answer's "instrument" of `method`; none without a uid.
Result<std::optional<store::InvestInstrument>> read_instrument(const nlohmann::json& answer,
                                                               std::string_view method);
Result<std::optional<store::BondInfo>> read_bond(const nlohmann::json& answer);
// "agency level" of the newest rating; the last of equally dated ones, an undated one
// only when none is dated. Empty when there is none.
std::string read_rating(const nlohmann::json& ratings);
// None without a number (or one outside 1…100,000) or a date.
Result<std::optional<store::BondCoupon>> read_coupon(const std::string& uid, const nlohmann::json& item);
// None for another kind than a redemption or an offer, or without a date.
Result<std::optional<store::BondEvent>> read_bond_event(const std::string& uid, const nlohmann::json& item);

}  // namespace korvelin::invest::api
