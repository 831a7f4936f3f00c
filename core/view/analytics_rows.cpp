#include "view/analytics_rows.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "category/category.hpp"

namespace korvelin::view::analytics {
namespace {

constexpr std::size_t kTopParties = 8;

Result<Decimal> sum_of(const std::vector<Decimal>& values) {
    Decimal sum;
    for (const Decimal& v : values) {
        KRV_TRY(sum, sum.add(v));
    }
    return sum;
}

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

}  // namespace

Result<records::CategoryRow> category_row(const CategorySums& sums, const category::Categories& categories,
                                          const FullMonths& full, const NameSet& party_category_names) {
    records::CategoryRow row;
    row.name = sums.name;
    if (const category::Category* c = category::find_by_name(categories, sums.name)) row.code = c->code;
    row.by_party = party_category_names.contains(sums.name);

    row.months.assign(full.size(), Decimal{});
    std::copy_n(sums.months.begin(), std::min(sums.months.size(), full.size()), row.months.begin());
    KRV_TRY(row.total, sum_of(row.months));
    KRV_TRY(row.average, average_of(row.months, full, row.total));

    std::vector<records::PartySum> parties = sums.parties;
    std::stable_sort(parties.begin(), parties.end(),
                     [](const records::PartySum& a, const records::PartySum& b) { return a.rub > b.rub; });
    if (parties.size() > kTopParties) {
        records::PartySum rest;
        rest.name = ::fmt::format("остальные ({})", parties.size() - kTopParties);
        for (std::size_t i = kTopParties; i < parties.size(); ++i) {
            KRV_TRY(rest.rub, rest.rub.add(parties[i].rub));
            rest.count += parties[i].count;
        }
        row.rest = std::move(rest);
        parties.resize(kTopParties);
    }
    row.top = std::move(parties);
    return row;
}

Result<std::vector<records::CategoryRow>> category_rows(const std::vector<CategorySums>& sums,
                                                        const category::Categories& categories,
                                                        const FullMonths& full, const NameSet& party_category_names) {
    std::vector<records::CategoryRow> rows;
    rows.reserve(sums.size());
    for (const CategorySums& s : sums) {
        KRV_TRY(records::CategoryRow row, category_row(s, categories, full, party_category_names));
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const records::CategoryRow& a, const records::CategoryRow& b) {
        return a.total.abs() > b.total.abs();
    });
    return rows;
}

}  // namespace korvelin::view::analytics
