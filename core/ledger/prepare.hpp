#pragma once
// Classification of a working list: views copy the book's operations they need and
// prepare the copies in place (group, category, partner); the book stays untouched.
#include <vector>

#include "category/category.hpp"
#include "ledger/book.hpp"
#include "ledger/classify.hpp"

namespace korvelin::ledger {

// Own transfers and conversions are paired, then every operation gets its group and
// category. `categories` is normally the book's own, or a changed copy for a preview.
// Never fails.
void prepare(const Book& book, std::vector<LedgerOp>& ops, const category::Categories& categories);

}  // namespace korvelin::ledger
