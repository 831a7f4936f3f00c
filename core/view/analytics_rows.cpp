/*
 * Turns the decimal tallies of categories into display rows: monthly texts, total, average, and
 * the biggest counterparties with the others merged into one entry. build_row does this for one
 * category and hands back the exact total beside the row, because the texts cannot be sorted by
 * value. category_row drops that total, while category_rows orders by it first. A failed decimal
 * operation returns its error in place of any rows.
 */
#include "view/analytics_rows.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

#include "category/category.hpp"
#include "notation/money.hpp"

namespace korvelin::view::analytics {
namespace {

// The number of counterparties listed by name; those after them are merged into `rest`.
constexpr std::size_t kTopParties = 8;

Result<Decimal> sum_of(const std::vector<Decimal>& values) {
    Decimal sum;
    for (const Decimal& v : values) {
        KRV_TRY(sum, sum.add(v));
    }
    return sum;
}

// Averages the full months only: for 300, 600 and 900 with the first month partial, (600 + 900) /
// 2 = 750. When no month is full, the total is divided by the number of months, and by 1 for an
// empty list, which avoids a division by zero.
Result<Decimal> average_of(const std::vector<Decimal>& months, const FullMonths& full, const Decimal& total) {
    Decimal sum;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < months.size(); ++i) {
        if (!full[i]) continue;
        KRV_TRY(sum, sum.add(months[i]));
        ++count;
    }
    if (count > 0) return sum.div(Decimal::from_int(count));
    return total.div(Decimal::from_int(std::max<std::int64_t>(1, static_cast<std::int64_t>(months.size()))));
}

// The row with its exact total, which orders the rows.
Result<std::pair<Decimal, records::CategoryRow>> build_row(const CategorySums& sums,
                                                           const category::Categories& categories,
                                                           const FullMonths& full, const NameSet& party_category_names) {
    records::CategoryRow row;
    row.name = sums.name;
    // A name not found among the categories leaves the code at its default; the row is still
    // built.
    if (const category::Category* c = category::find_by_name(categories, sums.name)) row.code = c->code;
    row.by_party = party_category_names.contains(sums.name);

    std::vector<Decimal> months(full.size());
    // Fits the months to the flags: a shorter list is filled with zeros and a longer one is cut,
    // so that average_of can index both by the same `i`.
    std::copy_n(sums.months.begin(), std::min(sums.months.size(), full.size()), months.begin());
    KRV_TRY(const Decimal total, sum_of(months));
    KRV_TRY(const Decimal average, average_of(months, full, total));
    for (const Decimal& m : months) row.months.push_back(notation::money_text(m));
    row.total = notation::money_text(total);
    row.average = notation::money_text(average);

    std::vector<PartyTotal> parties = sums.parties;
    // Ordered by signed amount, so a counterparty with a negative sum, such as one with more
    // refunded than spent, comes last. Equal sums keep the order of their first operations.
    std::stable_sort(parties.begin(), parties.end(), [](const PartyTotal& a, const PartyTotal& b) { return a.rub > b.rub; });
    for (std::size_t i = 0; i < std::min(parties.size(), kTopParties); ++i)
        row.top.push_back(records::PartySum{parties[i].name, notation::money_text(parties[i].rub), parties[i].count});
    // With eleven counterparties the last three are summed and labelled with the number 3; with
    // exactly eight there is no such entry.
    if (parties.size() > kTopParties) {
        Decimal rest_rub;
        std::uint64_t rest_count = 0;
        for (std::size_t i = kTopParties; i < parties.size(); ++i) {
            // Adds the decimal amounts and formats the sum once, rather than adding up shown
            // texts.
            KRV_TRY(rest_rub, rest_rub.add(parties[i].rub));
            rest_count += parties[i].count;
        }
        row.rest = records::PartySum{::fmt::format("остальные ({})", parties.size() - kTopParties),
                                     notation::money_text(rest_rub), rest_count};
    }
    return std::pair{total, std::move(row)};
}

}  // namespace

Result<records::CategoryRow> category_row(const CategorySums& sums, const category::Categories& categories,
                                          const FullMonths& full, const NameSet& party_category_names) {
    KRV_TRY(auto built, build_row(sums, categories, full, party_category_names));
    return std::move(built.second);
}

Result<std::vector<records::CategoryRow>> category_rows(const std::vector<CategorySums>& sums,
                                                        const category::Categories& categories,
                                                        const FullMonths& full, const NameSet& party_category_names) {
    std::vector<std::pair<Decimal, records::CategoryRow>> rows;
    rows.reserve(sums.size());
    for (const CategorySums& s : sums) {
        KRV_TRY(auto built, build_row(s, categories, full, party_category_names));
        rows.push_back(std::move(built));
    }
    // Ordered by size regardless of sign, unlike the counterparties: -5000 stands before 3000.
    // Equal sizes keep the order of the input.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first.abs() > b.first.abs(); });
    std::vector<records::CategoryRow> out;
    out.reserve(rows.size());
    for (auto& built : rows) out.push_back(std::move(built.second));
    return out;
}

}  // namespace korvelin::view::analytics
