#pragma once
// Before a mark is written: patterns proposed from one operation's description, and
// what the mark would change in the book. Both only read.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/regex.hpp"
#include "base/static_pattern.hpp"
#include "base/result.hpp"
#include "records/mark_preview.hpp"
#include "records/pattern_suggestion.hpp"
#include "view/anon.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
struct LedgerOp;
}  // namespace korvelin::ledger

namespace korvelin::view::mark {

// ["«]( 3..80 characters without quotes )["»]: group 1 is the name.
extern const regex::StaticPattern quoted_name_pattern;
// "ИНН", at most three non-digits, then 10 or 12 digits: group 1.
extern const regex::StaticPattern inn_pattern;

// Whether a candidate is a statement's text, proposed as it reads, or an expression the
// program built.
enum class Candidate { text, expression };
// The candidate trimmed enters the list unless it is shorter than three characters or
// the list holds it already with only ASCII letter case differing.
void push_suggestion(std::vector<records::PatternSuggestion>& list, std::string candidate, std::string_view kind,
                     Candidate form = Candidate::text);
// The operation's title (`suggestion_kind::title`) when `squeezed`, its squeezed description,
// contains it ignoring letter case.
void push_title(std::vector<records::PatternSuggestion>& list, const ledger::LedgerOp& op, std::string_view squeezed);

// Quoted names, taxpayer numbers, organisations' account numbers and the title of the
// operation with this id, in the order found; "операции нет в книге" when the book
// lacks it.
Result<std::vector<records::PatternSuggestion>> suggest(const ledger::Book& book, std::int64_t id,
                                                        Display display = Display::plain);

// The candidate alias put into a registry tree: appended to the aliases of the first
// party with exactly this label, or as a new party after all others. Fails with
// "справочник без сторон" or "сторона без псевдонимов" on a tree of another shape.
Status add_candidate(nlohmann::json& tree, const std::string& label, const std::string& pattern);

struct Preview {
    records::MarkPreview preview;
    std::unordered_set<std::int64_t> gained;  // ids counted in `gain`
};

// Resolves every operation with the stored registry plus the candidate alias. Fails
// with the label check's refusals, the pattern's compile error, or when the stored
// registry does not take the alias.
Result<Preview> preview(store::Connection& db, const ledger::Book& book, std::string_view label,
                        std::string_view pattern);
// preview without the gained ids: the `mark_preview` answer.
Result<records::MarkPreview> preview_for(store::Connection& db, const ledger::Book& book, std::string_view label,
                                         std::string_view pattern, Display display = Display::plain);

// An operation as a sample row.
records::SampleOp sample(const ledger::LedgerOp& op);

}  // namespace korvelin::view::mark
