#include "tax/tax_free_amount.hpp"

#include <fmt/format.h>

#include <array>
#include <map>
#include <string>

#include "cbr/macros.hpp"

namespace korvelin::tax::year {
namespace {

struct BuiltInRate {
    std::int32_t year;
    std::int64_t rate;
};

// Used only when no stored key rate applies. 2024's rate is the 21 % in force on
// 1 November and 1 December 2024.
constexpr std::array<BuiltInRate, 4> kBuiltInRates{{{2023, 15}, {2024, 21}, {2025, 21}, {2026, 16}}};

// The rate in force on the 1st of a month is the stored rate of the month before.
std::string key_of_month_before(std::int32_t year, unsigned month) {
    if (month == 1) return fmt::format("{}-12", year - 1);
    return fmt::format("{}-{:02}", year, month - 1);
}

bool has_come(std::int32_t year, unsigned month, Day today) {
    const int today_year = static_cast<int>(today.year());
    return year < today_year || (year == today_year && month <= static_cast<unsigned>(today.month()));
}

// A million roubles times the rate over a hundred, to kopecks.
Result<Decimal> amount_at(const Decimal& rate) {
    auto amount = rate.mul(Decimal::from_int(10'000));
    if (amount) amount = amount->round_dp(2).rescale(2);
    return std::move(amount).context("необлагаемая сумма: ");
}

}  // namespace

Result<std::optional<TaxFreeAmount>> tax_free_amount(store::Connection& db, std::int32_t year, Day today) {
    KRV_TRY(const auto rates, cbr::macros::key_rates(db));
    if (year <= 2022) return std::optional<TaxFreeAmount>{};

    std::optional<Decimal> highest;
    bool every_day_counted = true;
    for (unsigned month = 1; month <= 12; ++month) {
        auto stored = rates.find(key_of_month_before(year, month));
        if (stored == rates.end() || !has_come(year, month, today)) {
            every_day_counted = false;
            continue;
        }
        if (!highest || stored->second > *highest) highest = stored->second;
    }
    if (highest) {
        KRV_TRY(Decimal amount, amount_at(*highest));
        return std::optional<TaxFreeAmount>(TaxFreeAmount{amount, *highest, every_day_counted});
    }

    for (const BuiltInRate& built_in : kBuiltInRates) {
        if (built_in.year != year) continue;
        const Decimal rate = Decimal::from_int(built_in.rate);
        KRV_TRY(Decimal amount, amount_at(rate));
        return std::optional<TaxFreeAmount>(TaxFreeAmount{amount, rate, year < static_cast<int>(today.year())});
    }
    return std::optional<TaxFreeAmount>{};
}

}  // namespace korvelin::tax::year
