#pragma once
// A statement is taken only when its operations add up, to the kopeck, to the totals
// the bank printed on it.
#include <string>
#include <vector>

#include "statement/statement.hpp"

namespace korvelin::import {

// Every disagreement, in the order count, expense, income, balance (after the text for
// a statement with nothing to compare); empty when all agree. Never fails.
std::vector<std::string> reconcile_totals(const statement::Statement& statement);

// What a statement's check reached: the level it claims when nothing disagrees, else
// the disagreements (reconcile_totals for a printed one; a level below printed was
// checked where its file was read, and claims no more than it was given).
struct Reconciled {
    statement::Level level = statement::Level::printed;
    std::vector<std::string> mismatches;
};
Reconciled reconcile(const statement::Statement& statement);

}  // namespace korvelin::import
