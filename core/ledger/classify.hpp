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
#include <unordered_map>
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

// What the rules are asked about one operation. Statements repeat the same texts many
// times over, so one answer per distinct question saves most of the rule searches.
struct RuleQuestion {
    std::string_view description;
    std::string_view cleaned;
    std::string_view party;
    bool income_side = false;
    bool operator==(const RuleQuestion&) const = default;
};

struct RuleQuestionHash {
    std::size_t operator()(const RuleQuestion& q) const;
};

// The rules' answers, kept across the classification of several slices of one book
// under one set of categories: the texts the questions view are the book's, which
// outlives the table.
using RuleAnswers = std::unordered_map<RuleQuestion, const category::Category*, RuleQuestionHash>;

// Group, category and partner of every operation, except the rouble-value pairing of
// conversions, which needs the rates and runs after this. Without pairing every
// transfer candidate gets what it gets when it finds no partner; `candidates`, when
// given, receives their positions. `answers`, when given, keeps the rules' answers for
// the next call on the same book and categories.
void classify(std::span<LedgerOp> ops, std::string_view owner, const TextSet& own,
              const std::set<std::string, std::less<>>& refund_parties, const category::Categories& categories,
              Pairing pairing = Pairing::pair, std::vector<std::size_t>* candidates = nullptr,
              RuleAnswers* answers = nullptr);

std::vector<std::size_t> collect_transfer_candidates(std::span<const LedgerOp> ops, std::string_view owner,
                                                     const TextSet& own);
bool is_transfer_candidate(const LedgerOp& op, std::string_view owner, const TextSet& own);
bool looks_like_transfer(const LedgerOp& op, std::string_view owner, const TextSet& own);
// The text names the owner: every "Отправитель:"/"Получатель:" field begins with the
// owner label or an own identifier, or, without such fields, the owner label stands as
// a whole word outside "карта {owner}".
bool names_owner(const LedgerOp& op, std::string_view owner, const TextSet& own);

}  // namespace korvelin::ledger::classify
