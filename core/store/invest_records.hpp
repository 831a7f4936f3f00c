#pragma once
// What the broker tells about the user's accounts, holdings, operations and
// instruments, as the broker tables keep it. The broker client fills these records
// and the store writes and reads them, so the store never depends on the client.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/moment.hpp"

namespace korvelin::store {

// The newest stored portfolio value of an account.
struct InvestValue {
    Day day{};
    Decimal total;
    std::string currency;
    std::string synced;  // as stored, not read as a moment

    friend bool operator==(const InvestValue&, const InvestValue&) = default;
};

struct InvestAccount {
    std::string id;
    std::string name;
    std::string kind;  // "брокерский", "ИИС", "инвесткопилка"
    std::optional<Day> opened;
    std::optional<Day> closed;  // none while open
    // Known to the store only, filled by store::invest::load_accounts.
    std::optional<std::string> folder;  // the linked ledger account
    std::int64_t operation_count = 0;
    std::optional<InvestValue> latest;

    friend bool operator==(const InvestAccount&, const InvestAccount&) = default;
};

struct InvestPosition {
    std::string instrument;  // uid
    std::string kind;        // "bond", "share", "etf", "currency"…
    Decimal quantity;
    std::optional<Decimal> average;
    std::optional<Decimal> price;
    std::optional<Decimal> nkd;  // accrued coupon interest of one bond
    std::string currency;
    std::optional<Decimal> yield;

    friend bool operator==(const InvestPosition&, const InvestPosition&) = default;
};

struct PortfolioSnapshot {
    std::string account;
    Decimal total;
    std::string currency;
    std::vector<InvestPosition> positions;

    friend bool operator==(const PortfolioSnapshot&, const PortfolioSnapshot&) = default;
};

struct InvestOperation {
    std::string id;
    std::string account;
    std::optional<std::string> parent;
    Moment time{};
    Day day{};  // the Moscow day of `time`
    std::string kind;   // "INPUT", "BUY", "COUPON"…
    std::string state;  // "EXECUTED", "CANCELED", "PROGRESS"
    std::optional<std::string> instrument;
    Decimal payment;  // signed: money in is positive
    std::string currency;
    std::optional<Decimal> price;
    std::optional<Decimal> commission;
    std::int64_t quantity = 0;  // executed
    std::string name;
    std::string description;

    friend bool operator==(const InvestOperation&, const InvestOperation&) = default;
};

struct InvestInstrument {
    std::string uid;
    std::string figi;
    std::string ticker;
    std::string class_code;
    std::string name;
    std::string kind;
    std::string currency;
    std::optional<Decimal> nominal;
    std::optional<Day> maturity;

    friend bool operator==(const InvestInstrument&, const InvestInstrument&) = default;
};

// The close of one instrument on one trading day; bonds in percent of the nominal.
struct Candle {
    Day day{};
    Decimal close;

    friend bool operator==(const Candle&, const Candle&) = default;
};

// One day of one broker account: roubles by its operations, securities at the close.
struct HistoryPoint {
    Day day{};
    Decimal cash;
    Decimal securities;

    friend bool operator==(const HistoryPoint&, const HistoryPoint&) = default;
};

struct BondInfo {
    std::string uid;
    std::int64_t coupons_per_year = 0;
    bool floating = false;
    bool amortization = false;
    bool perpetual = false;
    bool subordinated = false;
    std::optional<Day> call_date;  // the offer
    std::string risk;              // "низкий", "средний", "высокий" or empty
    std::string sector;
    std::string rating;
    bool qualified = false;
    std::optional<Decimal> nominal;  // of one bond, now
    std::optional<Day> maturity;

    friend bool operator==(const BondInfo&, const BondInfo&) = default;
};

struct BondCoupon {
    std::string instrument;
    std::int64_t number = 0;
    Day day{};
    Decimal pay;  // per bond; 0 for a floating coupon not fixed yet
    std::string currency;
    std::string kind;
    std::int64_t period = 0;  // days

    friend bool operator==(const BondCoupon&, const BondCoupon&) = default;
};

// A redemption or amortisation ("MTY") or an offer ("CALL").
struct BondEvent {
    std::string instrument;
    std::string kind;
    std::int64_t number = 0;
    Day day{};
    std::optional<Decimal> pay;    // per bond
    std::optional<Decimal> value;  // percent of the nominal
    std::string note;

    friend bool operator==(const BondEvent&, const BondEvent&) = default;
};

}  // namespace korvelin::store
