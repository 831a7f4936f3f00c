/*
 * Classifies first and pairs conversions second, because the rouble-value pass selects its legs by
 * the group they were given.
 */
#include "ledger/prepare.hpp"

#include "ledger/fx_pair.hpp"

namespace korvelin::ledger {

void prepare(const Book& book, std::vector<LedgerOp>& ops, const category::Categories& categories) {
    const classify::TextSet own = classify::own_identifiers(book);
    classify::classify(ops, book.owner, own, book.refund_parties, categories);
    fx_pair::pair_conversions(ops, book.rates);
}

}  // namespace korvelin::ledger
