#pragma once
// The passes that give each operation its group and category: investment kinds,
// conversions and sweeps, own transfers (paired or not), people transfers, then
// manual, party, rule and system categories.
#include <cstddef>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "category/category.hpp"
#include "base/text_hash.hpp"
#include "ledger/book.hpp"

namespace korvelin::ledger::classify {

using korvelin::TextSet;

// Names of every own account and labels of the untracked own parties.
TextSet own_identifiers(const Book& book);

// Whether own transfers are paired among the operations classified together.
enum class Pairing { pair, none };

// Group, category and partner of every operation, except the rouble-value pairing of
// conversions, which needs the rates and runs after this. Without pairing every
// transfer candidate gets what it gets when it finds no partner; `candidates`, when
// given, receives their positions.
void classify(std::span<LedgerOp> ops, std::string_view owner, const TextSet& own,
              const std::set<std::string, std::less<>>& refund_parties, const category::Categories& categories,
              Pairing pairing = Pairing::pair, std::vector<std::size_t>* candidates = nullptr);

std::vector<std::size_t> collect_transfer_candidates(std::span<const LedgerOp> ops, std::string_view owner,
                                                     const TextSet& own);
bool is_transfer_candidate(const LedgerOp& op, std::string_view owner, const TextSet& own);
bool looks_like_transfer(const LedgerOp& op, std::string_view owner, const TextSet& own);
// The text names the owner: every "Отправитель:"/"Получатель:" field begins with the
// owner label or an own identifier, or, without such fields, the owner label stands as
// a whole word outside "карта {owner}".
bool names_owner(const LedgerOp& op, std::string_view owner, const TextSet& own);

}  // namespace korvelin::ledger::classify
