#pragma once
// What a new category rule, or a category picked by hand for one operation, would
// change: the operations it concerns are classified twice, with the directory as it is
// and with the change, and compared. Nothing is written and the book is only read.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "category/category.hpp"
#include "records/deleted_category.hpp"
#include "records/rule_preview.hpp"
#include "view/anon.hpp"

namespace korvelin::ledger {
struct Book;
struct LedgerOp;
}  // namespace korvelin::ledger

namespace korvelin::view::category_preview {

using category::Categories;

// A rule text, or one operation by its account and fingerprint.
using PreviewSource = std::variant<std::string, records::ManualChoice>;

// Each concerned operation classified with the current directory, then with the changed one.
using ClassifiedPair = std::pair<ledger::LedgerOp, ledger::LedgerOp>;

// The statements' descriptions are shown in the plain display, their cleaned texts
// under the anonymised one.
Result<records::RulePreview> rule_preview(const ledger::Book& book, std::int64_t category, std::string_view pattern,
                                          Display display = Display::plain);
// `plain`: the statement's descriptions are shown; otherwise their cleaned texts.
Result<records::RulePreview> preview_rule(const ledger::Book& book, std::int64_t category,
                                          const PreviewSource& source, bool plain);
Result<std::vector<ClassifiedPair>> preview_matches(const ledger::Book& book, std::int64_t category,
                                                    const PreviewSource& source);

// Copies of the directory with one change: a rule tried before every other, or a
// manual choice (replacing one that was there).
Result<Categories> with_rule(const Categories& categories, std::string_view pattern, std::int64_t category);
Result<Categories> with_manual(const Categories& categories, std::string_view account, std::string_view fp,
                               std::int64_t category);

}  // namespace korvelin::view::category_preview
