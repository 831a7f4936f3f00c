/*
 * Compares the number of arguments with the number of parameters the prepared statement reports,
 * and names both in the refusal.
 */
#include "store/query.hpp"

#include <fmt/format.h>

namespace korvelin::store::detail {

Status check_parameter_count(const Statement& stmt, std::size_t given) {
    if (stmt.parameter_count() == static_cast<int>(given)) return {};
    return fail(db_error(::fmt::format("запросу нужно параметров: {}, передано: {}", stmt.parameter_count(), given)));
}

}  // namespace korvelin::store::detail
