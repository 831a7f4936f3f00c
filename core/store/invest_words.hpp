#pragma once
// The words the broker readers store in place of the broker's own codes. The views,
// the analytics and the taxes compare the stored texts against these, so each is
// spelt once, here; the kinds the code branches on are in invest_kinds.
#include <string_view>

namespace korvelin::store::invest_words {

// Bond risk levels; a level the broker does not grade is the empty text.
inline constexpr std::string_view kRiskLow = "низкий";
inline constexpr std::string_view kRiskModerate = "средний";
inline constexpr std::string_view kRiskHigh = "высокий";

// Coupon kinds.
inline constexpr std::string_view kCouponFixed = "фиксированный";
inline constexpr std::string_view kCouponConstant = "постоянный";
inline constexpr std::string_view kCouponFloating = "плавающий";
inline constexpr std::string_view kCouponDiscount = "дисконт";
inline constexpr std::string_view kCouponMortgage = "ипотечный";
inline constexpr std::string_view kCouponVariable = "переменный";
inline constexpr std::string_view kCouponOther = "прочий";

// Bond events: a redemption or amortisation, and an offer.
inline constexpr std::string_view kRedemption = "MTY";
inline constexpr std::string_view kOffer = "CALL";

}  // namespace korvelin::store::invest_words
