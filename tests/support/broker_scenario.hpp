#pragma once
// What the loopback broker answers in the tests of a whole synchronisation, in the
// broker's own JSON: operations, instruments and the two-account world most tests use.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_broker.hpp"

namespace korvelin::testing {

// The broker's method names the synchronisation asks.
inline constexpr const char* kBrokerAccounts = "UsersService/GetAccounts";
inline constexpr const char* kBrokerOperations = "OperationsService/GetOperationsByCursor";
inline constexpr const char* kBrokerPortfolio = "OperationsService/GetPortfolio";
inline constexpr const char* kBrokerInstrumentBy = "InstrumentsService/GetInstrumentBy";
inline constexpr const char* kBrokerBondBy = "InstrumentsService/BondBy";
inline constexpr const char* kBrokerCoupons = "InstrumentsService/GetBondCoupons";
inline constexpr const char* kBrokerEvents = "InstrumentsService/GetBondEvents";
inline constexpr const char* kBrokerCandles = "MarketDataService/GetCandles";

// One operation of account `account` paid in roubles.
nlohmann::json broker_item(std::string id, std::string account, std::string type, std::string units,
                           std::string uid = "", int quantity = 0, std::string state = "EXECUTED",
                           std::string date = "2021-03-11T09:00:00Z");
// A whole page of operations, the last one.
std::string operations_page(const std::vector<nlohmann::json>& items);
// The body of a request for one instrument by its uid.
std::string instrument_by_uid(std::string_view uid);
// The answer describing one instrument in roubles.
nlohmann::json broker_instrument(std::string uid, std::string kind);

// Account A (opened 2021-03-10): an INPUT, a BUY of bond B1, its COUPON, a BROKER_FEE,
// a CANCELED BUY of S1 and a BUY of S2; it holds B1 and S2. Account B, a closed
// ИИС, with one INPUT. Operations answer by account, whatever the window.
// Synchronised: "счетов 2, новых операций 7, позиций 2, облигаций 1".
void script_two_accounts(FakeBroker& broker);
inline constexpr std::string_view kTwoAccountsSummary = "счетов 2, новых операций 7, позиций 2, облигаций 1";

// Account R (opened 2026-06-01): an INPUT, bond OLD bought ×5 on 2026-07-05 and sold on
// 07-25, share SH bought ×10 on 09-01, a dividend on 10-20; it holds SH. Operations are
// served by window, so a later run's window (the latest less 30 days) no longer names
// OLD. Candles: OLD 99.10 % on 07-06 (nominal 1000), SH 2550 on 09-02.
void script_resume_world(FakeBroker& broker);
inline constexpr std::string_view kResumeToday = "2026-11-02";

}  // namespace korvelin::testing
