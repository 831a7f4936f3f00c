#pragma once
// A bond, its broker accounts, positions and operations written into a real database
// as a synchronisation leaves them; position rows keep the texts given, so a stored
// text that is no number can be written too.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "store/invest_records.hpp"
#include "store/sqlite.hpp"

namespace korvelin::testing {

// The instrument (kind "bond") and, with `bond`, its stored parameters; the coupons
// are numbered in the order given.
void store_bond(store::Connection& db, const std::string& uid, const std::optional<store::BondInfo>& bond,
                const std::vector<store::BondCoupon>& coupons = {}, const std::vector<store::BondEvent>& events = {});
// A fixed coupon of a 182-day period paid in roubles.
store::BondCoupon fixed_coupon(Day day, std::string_view pay);
void store_broker_account(store::Connection& db, const std::string& id);

struct PositionRow {
    std::string account;
    Day day{};
    std::string instrument;
    std::string quantity;
    std::optional<std::string> price;
    std::optional<std::string> nkd;
    std::optional<std::string> average;
};
void store_position(store::Connection& db, const PositionRow& row);

// One operation with its texts as stored; `time` orders them.
struct OperationRow {
    std::string id;
    std::string account;
    std::string time;  // RFC 3339, UTC
    std::string day;
    std::string kind;
    std::string instrument;
    std::string payment;
    std::optional<std::string> price;
    std::int64_t quantity = 0;
    std::string state = "EXECUTED";
};
void store_operation(store::Connection& db, const OperationRow& row);

}  // namespace korvelin::testing
