#pragma once
// The daily value of all broker accounts together beside the money put in, for the
// investment screen's chart.
#include <vector>

#include "base/result.hpp"
#include "records/invest_results.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::invest {

// One row for every day any account has stored history, ascending. An account adds its
// latest row on or before the day; `invested` is the net rouble deposits of all
// accounts up to the day.
Result<std::vector<records::InvestHistoryDay>> history_view(store::Connection& db);

}  // namespace korvelin::invest
