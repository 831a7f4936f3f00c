#pragma once
// The category rows of analytics, from the sums gathered while the range is walked.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "base/result.hpp"
#include "records/analytics.hpp"

namespace korvelin::category {
struct Categories;
}

namespace korvelin::view::analytics {

// One counterparty's rouble sum within a category.
struct PartyTotal {
    std::string name;
    Decimal rub;
    std::uint64_t count = 0;
};

// One category's signed rouble sums: spending counts positive, a refund lowers it.
struct CategorySums {
    std::string name;
    std::vector<Decimal> months;      // by month of the range; missing months are zero
    std::vector<PartyTotal> parties;  // in order of first appearance
};

// The months the range does not cut, one flag per month of the answer.
using FullMonths = std::vector<bool>;
using NameSet = std::set<std::string, std::less<>>;

// `months` as long as `full`; the average over the full months (over all when none is
// full); counterparties largest first, ties in order of appearance, beyond the eighth
// gathered into "остальные (n)". Fails only on a sum too large for a decimal.
Result<records::CategoryRow> category_row(const CategorySums& sums, const category::Categories& categories,
                                          const FullMonths& full, const NameSet& party_category_names);

// Every category's row, then the rows by the absolute total, largest first, ties in
// their given order.
Result<std::vector<records::CategoryRow>> category_rows(const std::vector<CategorySums>& sums,
                                                        const category::Categories& categories,
                                                        const FullMonths& full, const NameSet& party_category_names);

}  // namespace korvelin::view::analytics
