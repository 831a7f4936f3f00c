/*
 * Turns a computed tax year into the record handed to callers, with money and days written as text
 * and rates left as numbers. `year_report` only converts and needs no database; `tax_year_view`
 * has `year::compute` work the year out first and passes its error on. Amounts that may be unknown
 * stay empty in the record, and the total of the self-paid items is summed here.
 */
#include "tax/report.hpp"

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "tax/saturating.hpp"

namespace korvelin::tax {
namespace {

// Keeps an unknown amount apart from a zero one: nullopt stays nullopt, while 0 is written out
// like other amounts.
std::optional<std::string> money_or_null(const std::optional<Decimal>& amount) {
    if (!amount) return std::nullopt;
    return notation::money_text(*amount);
}

// `threshold`, `from_month` and `payout_drop` are empty in the last bracket and stay so in the
// record; `from_month` needs its own test because `day_text` is given a day, not an optional.
records::SalaryForecast forecast_record(const SalaryForecast& f) {
    return {.sample_month = notation::day_text(f.sample_month),
            .monthly_net = notation::money_text(f.monthly_net),
            .monthly_gross = notation::money_text(f.monthly_gross),
            .rate = f.rate,
            .next_rate = f.next_rate,
            .threshold = money_or_null(f.threshold),
            .from_month = f.from_month ? std::optional(notation::day_text(*f.from_month)) : std::nullopt,
            .payout_drop = money_or_null(f.payout_drop),
            .year_end_gross = notation::money_text(f.year_end_gross)};
}

}  // namespace

records::TaxYearReport year_report(const TaxYear& t) {
    // Designated initialisers have to follow the order in which the record declares its fields, so
    // a new field goes in at its declared place. `self_pay` and `self_pay_total` start empty and
    // are filled below.
    records::TaxYearReport out{
        .year = t.year,
        .as_of = notation::day_text(t.as_of),
        .salary_net = notation::money_text(t.salary_net),
        .salary_gross = notation::money_text(t.salary_gross),
        .salary_tax = notation::money_text(t.salary_tax),
        .salary_rate = t.salary_rate,
        .foreign_interest = notation::money_text(t.foreign_interest),
        .foreign_tax = notation::money_text(t.foreign_tax),
        .russian_interest = notation::money_text(t.russian_interest),
        .exempt = money_or_null(t.exempt),
        .interest_base = money_or_null(t.interest_base),
        .coupons = notation::money_text(t.coupons),
        .dividends = notation::money_text(t.dividends),
        .broker_withheld = notation::money_text(t.broker_withheld),
        .interest_tax = money_or_null(t.interest_tax),
        .invest_rate = t.invest_rate,
        .iis_coupons = notation::money_text(t.iis_coupons),
        .iis_contributed = notation::money_text(t.iis_contributed),
        .iis_refund = notation::money_text(t.iis_refund),
        .self_pay = {},
        .self_pay_total = {},
        .forecast = t.forecast ? std::optional(forecast_record(*t.forecast)) : std::nullopt,
        .total = notation::money_text(t.total),
        .notes = t.notes,
    };
    // Summed from the decimals rather than from their texts, in the same pass that copies the
    // items; with no items the total is the text of zero.
    Decimal self_pay_total;
    for (const SelfPayItem& item : t.self_pay) {
        out.self_pay.push_back({.what = item.what,
                                .how = item.how,
                                .due = notation::day_text(item.due),
                                .amount = notation::money_text(item.amount)});
        self_pay_total = plus(self_pay_total, item.amount);
    }
    out.self_pay_total = notation::money_text(self_pay_total);
    return out;
}

Result<records::TaxYearReport> tax_year_view(store::Connection& db, const ledger::Book& book, std::int32_t year,
                                             Day today) {
    KRV_TRY(const TaxYear computed, year::compute(db, book, year, today));
    return year_report(computed);
}

}  // namespace korvelin::tax
