#pragma once
// The individual investment accounts of the investment screen: this year's
// contributions against the yearly cap, the tax they return, the minimum term and the
// account carried to its end.
#include <optional>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "records/invest_view.hpp"
#include "store/invest_records.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::view::invest_iis {

// One row per open account of kind "ИИС" with an opening day; `rate` is the growth in
// percent a year assumed for the projection.
Result<std::vector<records::IisAccountRow>> build(store::Connection& db, const ledger::Book& book, Day today,
                                                  std::optional<double> rate);
// The rouble salary received in `year` up to `today`, as booked.
Result<Decimal> year_salary(store::Connection& db, const ledger::Book& book, int year, Day today);
// Executed rouble deposits ("INPUT" exactly), in the operations' order.
std::vector<std::pair<Day, Decimal>> rub_deposits(const std::vector<store::InvestOperation>& operations);

}  // namespace korvelin::view::invest_iis
