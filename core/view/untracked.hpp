#pragma once
// The dialog of own accounts without statements: patterns proposed from the picked
// operations, and what marking a label as such an account would change.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.hpp"
#include "base/static_pattern.hpp"
#include "base/result.hpp"
#include "records/pattern_suggestion.hpp"
#include "records/untracked_preview.hpp"
#include "view/anon.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
struct LedgerOp;
}  // namespace korvelin::ledger

namespace korvelin::view::untracked {

// "договор" in any case and ending, optional "№", then six or more digits (group 1).
extern const regex::StaticPattern contract_pattern;
// A Kazakhstan IBAN as a whole word.
extern const regex::StaticPattern kz_iban_pattern;
// A run of nine or more digits; phone numbers are told apart afterwards.
extern const regex::StaticPattern long_number_pattern;

// The candidates of one operation, in the order found: contract numbers, account
// numbers, Kazakhstan IBANs, other long numbers that are no phone numbers, the title.
std::vector<records::PatternSuggestion> candidates(const ledger::LedgerOp& op);

struct CountedSuggestion {
    std::string pattern;
    std::string kind;
    std::uint64_t count = 0;  // picked operations that proposed it
};

// The counted list without its counts, in the same order.
std::vector<records::PatternSuggestion> strip_counts(std::vector<CountedSuggestion> counted);

// The candidates of the picked operations (book order; unknown ids skipped) merged,
// the most shared first and titles after the rest at equal counts. Never fails.
std::vector<records::PatternSuggestion> suggest(const ledger::Book& book, const std::vector<std::int64_t>& ids,
                                                Display display = Display::plain);

// The mark preview of the label and pattern, and how many operations now in income
// or spending would become own transfers. Fails as the mark preview does.
Result<records::UntrackedPreview> preview(store::Connection& db, const ledger::Book& book, std::string_view label,
                                          std::string_view pattern, Display display = Display::plain);

}  // namespace korvelin::view::untracked
