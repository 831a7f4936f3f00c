#pragma once
// The central bank's monthly key rate and year-on-year inflation.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "cbr/site.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::cbr {

struct MacroPoint {
    std::string month;  // "YYYY-MM"
    Decimal key_rate;   // per cent a year
    Decimal inflation;  // per cent year on year, may be negative
};

}  // namespace korvelin::cbr

namespace korvelin::cbr::macros {

// Downloads the table and stores every month read from it, each row committed by
// itself (a month already stored is replaced). The number of months read.
Result<std::uint64_t> refresh(store::Connection& db, Day today, const Site& site = Site{});
// The greatest stored month; none without the table, without rows, or when the
// stored values do not read (the investment screen then shows nothing).
Result<std::optional<MacroPoint>> latest(store::Connection& db);
// Month → key rate, by month; months whose rate does not read are left out.
Result<std::map<std::string, Decimal>> key_rates(store::Connection& db);

// The page's address for the months from December two years back up to today.
std::string table_url(const Site& site, Day today);

// The page's table rows, in page order; rows that do not read are left out.
std::vector<MacroPoint> parse_table(std::string_view page);
// One row from its cells: month "05", year "2024", key rate "16,00", inflation "8,30".
std::optional<MacroPoint> parse_row(std::string_view month, std::string_view year, std::string_view key_rate,
                                    std::string_view inflation);
// "16,00" → 16.00 (the scale kept); none when it is no number.
std::optional<Decimal> parse_number(std::string_view text);

}  // namespace korvelin::cbr::macros
