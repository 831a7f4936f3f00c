#include "ledger/prepare.hpp"

namespace korvelin::ledger {

void prepare(const Book&, std::vector<LedgerOp>&, const category::Categories&) {}

}  // namespace korvelin::ledger
