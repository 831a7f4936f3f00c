/*
 * Merges the stored histories of the accounts into one series of display rows, with the running
 * sum of deposits beside the value. The points are first gathered into one map by day for each
 * account and one shared set of days. A single pass over those days in rising order then looks up
 * every account's latest row and moves a cursor through the deposits.
 */
#include "invest/history_view.hpp"

#include <iterator>
#include <map>
#include <set>

#include "base/saturating.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "invest/posting.hpp"
#include "store/invest.hpp"
#include "store/invest_history.hpp"

namespace korvelin::invest {

using saturating::plus;

namespace {

struct Held {
    Decimal cash;
    Decimal securities;
};

bool moves_deposits(const store::InvestOperation& op) {
    if (op.state != "EXECUTED" || op.currency != "RUB") return false;
    const auto money = posting::money_class(op.kind);
    return money == posting::MoneyClass::in || money == posting::MoneyClass::out;
}

}  // namespace

Result<std::vector<records::InvestHistoryDay>> history_view(store::Connection& db) {
    KRV_TRY(const auto accounts, store::invest::load_accounts(db));
    std::vector<std::map<Day, Held>> held;
    std::set<Day> days;
    for (const auto& account : accounts) {
        KRV_TRY(const auto points, store::invest_history::load_history(db, account.id));
        if (points.empty()) continue;
        auto& rows = held.emplace_back();
        for (const auto& p : points) {
            rows[p.day] = {p.cash, p.securities};
            days.insert(p.day);
        }
    }

    KRV_TRY(const auto operations, store::invest::load_operations(db, std::nullopt));
    std::map<Day, Decimal> deposits;
    // Payments are added with the sign they are stored with, and those of one day fold into one
    // entry.
    for (const auto& op : operations)
        if (moves_deposits(op)) deposits[op.day] = plus(deposits[op.day], op.payment);

    std::vector<records::InvestHistoryDay> out;
    out.reserve(days.size());
    Decimal invested;
    auto next_deposit = deposits.begin();
    for (const Day d : days) {
        // A deposit on a day without a row is carried to the next one: made on the 3rd with rows
        // on the 2nd and 5th, it first shows on the 5th.
        for (; next_deposit != deposits.end() && next_deposit->first <= d; ++next_deposit)
            invested = plus(invested, next_deposit->second);
        Decimal cash;
        Decimal securities;
        for (const auto& rows : held) {
            // Finds the first row after the day, so the one before it is the latest that counts:
            // with rows on the 1st and 4th, the 3rd uses the 1st. An account with no row yet adds
            // nothing.
            auto after = rows.upper_bound(d);
            if (after == rows.begin()) continue;
            const Held& latest = std::prev(after)->second;
            cash = plus(cash, latest.cash);
            securities = plus(securities, latest.securities);
        }
        out.push_back({notation::day_text(d), notation::money_text(plus(cash, securities)), notation::money_text(cash),
                       notation::money_text(securities), notation::money_text(invested)});
    }
    return out;
}

}  // namespace korvelin::invest
