#pragma once
// The work a user's pattern may cost: its searches in its preview, and in the check run
// over the book before it is saved, take at most a second of processor time. A pattern
// saved after the check costs every later build of the book no more than that. Only the
// searches of the pattern given count (it is compiled under the budget), and those of the
// aliases after it on a text it changed, not the rest of the preview's work, which grows
// with the book whatever the pattern.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/regex.hpp"
#include "base/result.hpp"

namespace korvelin::ledger {
struct Book;
}
namespace korvelin::store {
class Connection;
}

namespace korvelin::view::pattern_work {

inline constexpr std::chrono::seconds kBudget{1};
inline constexpr std::string_view kTooComplex = "шаблон слишком сложный: проверка заняла больше 1 с";

// The answer of `work()` run under the budget, or kTooComplex once the budget is spent.
template <class F>
auto within_budget(F&& work) -> decltype(work()) {
    regex::SearchBudget budget(kBudget);
    auto answer = work();
    if (budget.exhausted()) return fail(std::string(kTooComplex));
    return answer;
}

// Where a new alias goes: to the party of this id, to the contract of this number, or to
// the party of this label (a new one when none has it).
struct AliasPlace {
    std::optional<std::int64_t> party;
    std::optional<std::string> contract;
    std::string label;
};

// Before an alias pattern is saved: bounded in length, then every description of the
// book resolved with it in its place among the saved aliases, as the book's build will
// resolve them, under the budget. A pattern that does not compile, or a place that is
// not there, passes: the write reports it in its own words.
Status check_alias(store::Connection& db, const ledger::Book& book, const AliasPlace& place, std::string_view pattern);
// Before a category rule is saved: bounded in length, then its preview's matching over
// the book under the budget.
Status check_rule(const ledger::Book& book, std::int64_t category, std::string_view pattern);

}  // namespace korvelin::view::pattern_work
