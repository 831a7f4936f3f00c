/*
 * Carries a finished tax answer as plain values; nothing here calculates. The report is the outer
 * record and holds the self-paid items as a list and the salary forecast as an optional, so all
 * three types end up in one nested JSON object. Each type binds its keys to its members in
 * fields(), the route by which the writer reaches them. Plain strings start empty, so whoever
 * fills a record has to set them: an amount left unset is written as empty text, not as 0.00.
 */
#pragma once
// The answer of `tax_year`: the personal income tax of a year by its two bases, what the
// user pays himself, and the salary forecast. Money in roubles as money text, days as
// "%Y-%m-%d" text, rates as whole per cent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/fields.hpp"

namespace korvelin::records {

// One tax the user declares or pays himself.
struct SelfPayItem {
    std::string what;
    std::string how;
    std::string due;
    std::string amount;

    static constexpr std::string_view record_name = "SelfPayItem";
    // All four members are std::string, so the compiler accepts a key bound to the wrong one: with
    // the pointers for `due` and `amount` swapped, this would still build and write each under the
    // other's key.
    static constexpr auto fields() {
        return std::tuple{field("what", &SelfPayItem::what), field("how", &SelfPayItem::how),
                          day_field("due", &SelfPayItem::due), money_field("amount", &SelfPayItem::amount)};
    }
    // The report's own comparison relies on this one through `self_pay`. Amounts are compared as
    // text, so 100.0 and 100.00 count as different.
    friend bool operator==(const SelfPayItem&, const SelfPayItem&) = default;
};

// The next four are null together at the top rate; `from_month` also when the gross
// stays below `threshold` to December.
struct SalaryForecast {
    // A full date with year, month and day, although it names a month, because it is declared as a
    // day field.
    std::string sample_month;
    std::string monthly_net;
    std::string monthly_gross;
    std::int64_t rate = 0;
    std::optional<std::int64_t> next_rate;
    std::optional<std::string> threshold;
    // Empty for one of two reasons, which `next_rate` tells apart: if that is empty too, the top
    // rate already applies; if it is set, the threshold is not reached by December.
    std::optional<std::string> from_month;
    std::optional<std::string> payout_drop;
    std::string year_end_gross;

    static constexpr std::string_view record_name = "SalaryForecast";
    // A new member stays out of the JSON until it is listed here, though the comparison below
    // takes it in at once.
    static constexpr auto fields() {
        return std::tuple{day_field("sample_month", &SalaryForecast::sample_month),
                          money_field("monthly_net", &SalaryForecast::monthly_net),
                          money_field("monthly_gross", &SalaryForecast::monthly_gross),
                          field("rate", &SalaryForecast::rate),
                          field("next_rate", &SalaryForecast::next_rate),
                          money_field("threshold", &SalaryForecast::threshold),
                          day_field("from_month", &SalaryForecast::from_month),
                          money_field("payout_drop", &SalaryForecast::payout_drop),
                          money_field("year_end_gross", &SalaryForecast::year_end_gross)};
    }
    friend bool operator==(const SalaryForecast&, const SalaryForecast&) = default;
};

// `exempt`, `interest_base` and `interest_tax` are null when the year has no tax-free
// interest amount.
struct TaxYearReport {
    std::int32_t year = 0;
    std::string as_of;
    std::string salary_net;
    std::string salary_gross;
    std::string salary_tax;
    std::int64_t salary_rate = 0;
    std::string foreign_interest;
    std::string foreign_tax;
    std::string russian_interest;
    // Empty is not zero: 0.00 would be a known amount, while an empty optional is written as null
    // unless its field is marked to be omitted.
    std::optional<std::string> exempt;
    std::optional<std::string> interest_base;
    std::string coupons;
    std::string dividends;
    std::string broker_withheld;
    std::optional<std::string> interest_tax;
    std::int64_t invest_rate = 0;
    std::string iis_coupons;
    std::string iis_contributed;
    std::string iis_refund;
    // With no items this is written as [], not as null.
    std::vector<SelfPayItem> self_pay;
    std::string self_pay_total;
    // Held by value, so SalaryForecast must be a complete type before this point.
    std::optional<SalaryForecast> forecast;
    std::string total;
    std::vector<std::string> notes;

    static constexpr std::string_view record_name = "TaxYearReport";
    // Nested types are written through their own fields(): `self_pay` becomes an array of objects
    // and `forecast` an object. The year and the rates go out as bare numbers, money as quoted
    // text.
    static constexpr auto fields() {
        return std::tuple{field("year", &TaxYearReport::year),
                          day_field("as_of", &TaxYearReport::as_of),
                          money_field("salary_net", &TaxYearReport::salary_net),
                          money_field("salary_gross", &TaxYearReport::salary_gross),
                          money_field("salary_tax", &TaxYearReport::salary_tax),
                          field("salary_rate", &TaxYearReport::salary_rate),
                          money_field("foreign_interest", &TaxYearReport::foreign_interest),
                          money_field("foreign_tax", &TaxYearReport::foreign_tax),
                          money_field("russian_interest", &TaxYearReport::russian_interest),
                          money_field("exempt", &TaxYearReport::exempt),
                          money_field("interest_base", &TaxYearReport::interest_base),
                          money_field("coupons", &TaxYearReport::coupons),
                          money_field("dividends", &TaxYearReport::dividends),
                          money_field("broker_withheld", &TaxYearReport::broker_withheld),
                          money_field("interest_tax", &TaxYearReport::interest_tax),
                          field("invest_rate", &TaxYearReport::invest_rate),
                          money_field("iis_coupons", &TaxYearReport::iis_coupons),
                          money_field("iis_contributed", &TaxYearReport::iis_contributed),
                          money_field("iis_refund", &TaxYearReport::iis_refund),
                          field("self_pay", &TaxYearReport::self_pay),
                          money_field("self_pay_total", &TaxYearReport::self_pay_total),
                          field("forecast", &TaxYearReport::forecast),
                          money_field("total", &TaxYearReport::total),
                          field("notes", &TaxYearReport::notes)};
    }
    // Order counts in `self_pay` and `notes`: the same entries in another sequence make two
    // reports unequal.
    friend bool operator==(const TaxYearReport&, const TaxYearReport&) = default;
};

}  // namespace korvelin::records
