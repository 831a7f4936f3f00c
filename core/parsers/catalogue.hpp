#pragma once
// The banks the program knows, each in one row: who it is (`statement::kBankIdentities`),
// the layout of its statements, the statement the user orders there, and how transfer
// texts name it. Every list of banks elsewhere is read from here, so a new bank is one
// row here, its identity row and its parser.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/format.hpp"
#include "statement/bank.hpp"

namespace korvelin::parsers {

struct Bank {
    statement::BankIdentity identity{};
    std::string_view document = {};     // the statement the user orders in the bank
    // Where its detector stands in the order the layouts are tried, 1 first; 0 for a
    // bank whose statements are not read.
    int format_place = 0;
    StatementFormat format{};
    // Where `mention` stands in the order transfer texts are tried against, 1 first;
    // 0 for a bank not looked for in them.
    int mention_place = 0;
    std::string_view mention = {};  // a pattern of the bank's names, matched ignoring case
};

// Every bank; the interface lists the read ones in this order.
std::span<const Bank> bank_catalogue();

// The banks with a place in `place` (Bank::format_place or Bank::mention_place), by it.
std::vector<const Bank*> banks_by(int Bank::*place);

}  // namespace korvelin::parsers
