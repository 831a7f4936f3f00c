/*
 * Works out the profit figures of each broker account and formats them as rows for display.
 * `build` loads the accounts, picks a value for each, either the stored portfolio total or one
 * rebuilt from its operations, and passes it with the operations to `account_result`. That
 * function sums the money by class and collects dated cash flows for the yearly return, and
 * `result_row` turns the figures into text. The closing row for all accounts takes the same path
 * with the values added up.
 */
#include "invest/results.hpp"

#include <algorithm>

#include "base/saturating.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "invest/posting.hpp"
#include "invest/xirr.hpp"
#include "store/invest.hpp"
#include "store/invest_history.hpp"

namespace korvelin::invest::results {

using saturating::minus;
using saturating::plus;

// Payments keep their stored sign. With 1000 paid in, a payment of -200 out and a value of 900,
// total is 900 + 200 - 1000 = 100, which is 10 percent of the money invested.
AccountFigures account_result(const std::vector<store::InvestOperation>& operations, const Decimal& value,
                              Day today) {
    AccountFigures f;
    std::vector<CashFlow> flows;
    posting::each_executed_money(operations, [&](const store::InvestOperation& op, posting::MoneyClass money) {
        switch (money) {
            case posting::MoneyClass::in:
                f.invested = plus(f.invested, op.payment);
                // Flows are seen from the investor's side: a deposit is negative, while a
                // withdrawal, stored as a negative payment, turns positive.
                flows.push_back({op.day, -op.payment.to_double()});
                // Taking the minimum makes the result independent of the order of the operations.
                f.since = f.since ? std::min(*f.since, op.day) : op.day;
                break;
            case posting::MoneyClass::out:
                f.withdrawn = minus(f.withdrawn, op.payment);
                flows.push_back({op.day, -op.payment.to_double()});
                break;
            case posting::MoneyClass::coupon: f.coupons = plus(f.coupons, op.payment); break;
            case posting::MoneyClass::dividend: f.dividends = plus(f.dividends, op.payment); break;
            case posting::MoneyClass::tax: f.taxes = plus(f.taxes, op.payment); break;
            case posting::MoneyClass::fee: f.fees = plus(f.fees, op.payment); break;
        }
    });
    // The holding is entered as if paid out today. Without this closing flow the rate would ignore
    // everything still in the account.
    flows.push_back({today, value.to_double()});

    f.value = value;
    f.total = minus(plus(value, f.withdrawn), f.invested);
    // Taxes and fees are subtracted with their sign, so a stored charge is added back: total 100,
    // coupons 50 and fees -10 leave a price change of 60.
    f.price = minus(minus(minus(minus(f.total, f.coupons), f.dividends), f.taxes), f.fees);
    // With nothing paid in there is no base for a percentage, and `total_pct` stays empty.
    if (!f.invested.is_zero()) {
        // The quotient at full decimal precision, turned into a float once.
        auto share = f.total.div(f.invested);
        if (share) f.total_pct = share->to_double() * 100.0;
    }
    if (auto rate = xirr(flows)) f.xirr = *rate * 100.0;
    return f;
}

records::InvestResult result_row(const std::string& label, const AccountFigures& figures, std::optional<Day> day) {
    records::InvestResult row;
    row.label = label;
    row.invested = notation::money_text(figures.invested);
    row.withdrawn = notation::money_text(figures.withdrawn);
    row.value = notation::money_text(figures.value);
    row.coupons = notation::money_text(figures.coupons);
    row.dividends = notation::money_text(figures.dividends);
    row.taxes = notation::money_text(figures.taxes);
    row.fees = notation::money_text(figures.fees);
    row.price = notation::money_text(figures.price);
    row.total = notation::money_text(figures.total);
    row.total_pct = figures.total_pct;
    row.xirr = figures.xirr;
    // Without a deposit, or without a stored portfolio for the day below, the row's field keeps
    // its default.
    if (figures.since) row.since = notation::day_text(*figures.since);
    if (day) row.day = notation::day_text(*day);
    return row;
}

Result<Decimal> value_by_operations(store::Connection& db, const store::InvestAccount& account,
                                    const std::vector<store::InvestOperation>& operations, Day today) {
    // Every executed rouble operation counts here, trades included, unlike the money classes
    // above: a deposit of 1000 and a purchase of -700 leave 300 in cash, to which the securities
    // are added.
    Decimal cash;
    for (const store::InvestOperation& op : operations)
        if (op.state == "EXECUTED" && op.currency == "RUB" && op.day <= today) cash = plus(cash, op.payment);
    KRV_TRY(const Decimal securities, store::invest_history::account_securities(db, account.id, today));
    return plus(cash, securities);
}

Result<std::vector<records::InvestResult>> build(store::Connection& db, Day today) {
    KRV_TRY(const auto accounts, store::invest::load_accounts(db));
    std::vector<records::InvestResult> rows;
    Decimal total_value;
    std::optional<Day> latest_day;
    std::size_t kept = 0;
    for (const auto& account : accounts) {
        if (account.operation_count <= 0) continue;
        ++kept;
        KRV_TRY(const auto operations, store::invest::load_operations(db, account.id));
        Decimal value;
        if (account.latest) {
            value = account.latest->total;
        } else {
            KRV_TRY(value, value_by_operations(db, account, operations, today));
        }
        const std::optional<Day> day = account.latest ? std::optional<Day>(account.latest->day) : std::nullopt;
        total_value = plus(total_value, value);
        // Accounts valued by operations have no day, so the total row carries the newest day among
        // the stored portfolios.
        if (day && (!latest_day || *day > *latest_day)) latest_day = day;
        rows.push_back(result_row(account.name, account_result(operations, value, today), day));
    }
    // A single account would only be repeated by a total. The total is recomputed from the
    // operations because percentages and yearly rates cannot be added across rows.
    if (kept >= 2) {
        KRV_TRY(const auto operations, store::invest::load_operations(db, std::nullopt));
        rows.push_back(result_row("Всего", account_result(operations, total_value, today), latest_day));
    }
    return rows;
}

}  // namespace korvelin::invest::results
