/*
 * Builds an operation from its three non-optional fields; the description is moved in, not copied
 * again.
 */
#include "statement/operation.hpp"

#include <utility>

namespace korvelin::statement {

ParsedOperation new_operation(Day date, Decimal amount, std::string description) {
    ParsedOperation op;
    op.date = date;
    op.amount = amount;
    op.description = std::move(description);
    return op;
}

}  // namespace korvelin::statement
