/*
 * Builds rows for the open IIS accounts, showing this year's deposits, the tax refund they bring
 * and a projection to the day the account becomes exempt. Salary comes from period reports over
 * the book, deposits from the stored investment operations of the account, and the tax module
 * turns the two into refunds. Past years with deposits each take a salary report of their own, and
 * their refunds feed the projection. Sums made here saturate instead of overflowing.
 */
#include "view/invest_iis.hpp"

#include <algorithm>
#include <string>

#include "base/saturating.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "invest/iis.hpp"
#include "ledger/report.hpp"
#include "store/invest.hpp"
#include "store/invest_kinds.hpp"
#include "store/query.hpp"
#include "tax/calc.hpp"
#include "tax/iis_refund.hpp"

namespace korvelin::view::invest_iis {

using store::invest_kinds::AccountKind;
using store::invest_kinds::OperationGroup;
using store::invest_kinds::account_kind;
using store::invest_kinds::operation_group;

namespace {

using saturating::plus;

// In rubles: the most of one year's deposits that earns a refund in the calculations below.
constexpr std::int64_t kCap = 400'000;

int year_of(Day d) { return static_cast<int>(d.year()); }

Decimal sum_of_year(const std::vector<invest::iis::Deposit>& deposits, int year) {
    Decimal sum;
    for (const auto& [day, amount] : deposits)
        if (year_of(day) == year) sum = plus(sum, amount);
    return sum;
}

records::IisOutcome shown(const invest::iis::Outcome& o) {
    return {notation::money_text(o.contributed), notation::money_text(o.refunds), notation::money_text(o.value_end),
            notation::money_text(o.income),      o.xirr_with,                 o.xirr_without};
}

}  // namespace

// Takes only executed ruble operations of the input group; amounts keep their stored sign, and the
// order is that of `operations`.
std::vector<std::pair<Day, Decimal>> rub_deposits(const std::vector<store::InvestOperation>& operations) {
    std::vector<std::pair<Day, Decimal>> out;
    for (const store::InvestOperation& op : operations)
        if (operation_group(op.kind) == OperationGroup::input && op.state == "EXECUTED" && op.currency == "RUB")
            out.emplace_back(op.day, op.payment);
    return out;
}

Result<Decimal> year_salary(store::Connection& db, const ledger::Book& book, int year, Day today) {
    const Day first = day::from_ymd(year, 1, 1);
    // For the current year the report stops at today, so a year in progress counts the salary
    // received so far; an earlier year runs to 31 December.
    const Day last = std::min(today, day::from_ymd(year, 12, 31));
    KRV_TRY(const ledger::PeriodReport report, ledger::report::build(db, book, first, last));
    Decimal salary;
    // A negative salary operation is left out, not subtracted: 100 000 and -5 000 give 100 000.
    for (const ledger::LedgerOp& op : report.ops)
        if (op.category_code == "salary" && op.currency == "RUB" && op.amount > Decimal{})
            salary = plus(salary, op.amount);
    return salary;
}

Result<std::vector<records::IisAccountRow>> build(store::Connection& db, const ledger::Book& book, Day today,
                                                  std::optional<double> rate) {
    KRV_TRY(std::vector<store::InvestAccount> accounts, store::invest::load_accounts(db));
    std::erase_if(accounts, [](const store::InvestAccount& a) { return account_kind(a.kind) != AccountKind::iis; });
    KRV_TRY(const auto open, (store::query_rows<std::string, std::string>(
                                 db, "SELECT id, opened FROM invest_account WHERE kind = ? AND closed IS NULL "
                                     "AND opened IS NOT NULL",
                                 store::invest_kinds::account_kind_text(AccountKind::iis))));
    std::vector<records::IisAccountRow> rows;
    // Without an open account the year's salary report is not built at all.
    if (open.empty()) return rows;
    const int this_year = year_of(today);
    KRV_TRY(const Decimal salary, year_salary(db, book, this_year, today));
    const Decimal cap = Decimal::from_int(kCap);

    for (const auto& [id, opened_text] : open) {
        // The query gives the ids and opening dates, the loaded list the name and the latest
        // value; an id missing from that list gets no row.
        const auto account = std::find_if(accounts.begin(), accounts.end(),
                                           [&](const store::InvestAccount& a) { return a.id == id; });
        if (account == accounts.end()) continue;
        KRV_TRY(const Day opened, notation::parse_day(opened_text));
        KRV_TRY(const auto operations, store::invest::load_operations(db, std::string_view(id)));
        const std::vector<invest::iis::Deposit> deposits = rub_deposits(operations);
        const Decimal contributed = sum_of_year(deposits, this_year);
        const tax::IisRefund figures = tax::calc::iis_refund(opened, contributed, salary);

        std::vector<invest::iis::YearRefund> refunds;
        // Take an account opened in 2022, with deposits of 500 000 in 2022, none in 2023 and 100
        // 000 in 2024, the current year: the list gets 2022 with 400 000 counted and 2024 with 100
        // 000, while 2023 is skipped before its report is built.
        for (int y = year_of(opened); y <= this_year; ++y) {
            const Decimal paid_in = sum_of_year(deposits, y);
            if (paid_in.is_zero()) continue;
            // The current year's gross income is already in `figures`; a past year's is derived
            // from its net salary.
            Decimal gross = figures.gross;
            if (y != this_year) {
                KRV_TRY(const Decimal net, year_salary(db, book, y, today));
                gross = tax::calc::gross_from_net(net);
            }
            refunds.emplace_back(y, tax::calc::marginal_tax(gross, std::min(paid_in, cap)));
        }

        std::optional<records::IisTerm> full_term;
        // A projection needs an end still ahead and a known present value; if one is lacking, the
        // row carries no term.
        if (figures.exempt_from && *figures.exempt_from > today && account->latest) {
            // The full refund assumes this year's income and deposits up to the whole cap,
            // whatever was paid in so far.
            const invest::iis::Term term = invest::iis::project_term(
                {.rate = rate,
                 .deposits = deposits,
                 .refunds = refunds,
                 .value_now = account->latest->total,
                 .full_refund = tax::calc::marginal_tax(figures.gross, cap),
                 .end = *figures.exempt_from},
                today);
            full_term = records::IisTerm{.end = notation::day_text(term.end),
                                         .rate = term.rate,
                                         .value_now = notation::money_text(account->latest->total),
                                         .as_is = shown(term.as_is),
                                         .full = shown(term.full),
                                         .early_cost = notation::money_text(term.early_cost)};
        }
        rows.push_back({.account = account->name,
                        .opened = notation::day_text(opened),
                        .year = this_year,
                        .contributed = notation::money_text(figures.contributed),
                        .base = notation::money_text(cap),
                        .left = notation::money_text(figures.left),
                        .refund = notation::money_text(figures.refund),
                        .refund_more = notation::money_text(figures.refund_more),
                        .gross = notation::money_text(figures.gross),
                        .exempt_from = figures.exempt_from ? std::optional(notation::day_text(*figures.exempt_from))
                                                           : std::nullopt,
                        .term = figures.term,
                        .full_term = std::move(full_term)});
    }
    return rows;
}

}  // namespace korvelin::view::invest_iis
