#include "invest/history.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "store/invest_kinds.hpp"

namespace korvelin::invest::history {

namespace {

// Real amounts stay far inside the decimal range; an overflow keeps the left side.
Decimal plus(const Decimal& a, const Decimal& b) {
    auto sum = a.add(b);
    return sum ? *sum : a;
}

Decimal times(const Decimal& a, const Decimal& b) {
    auto product = a.mul(b);
    return product ? *product : Decimal{};
}

// The last close on or before the day; none before the first.
const Decimal* close_on(const PriceSource& source, Day day) {
    auto after = source.closes.upper_bound(day);
    if (after == source.closes.begin()) return nullptr;
    return &std::prev(after)->second;
}

// A bond's close, in percent of its nominal, as money.
Decimal clean_price(const std::pair<store::BondInfo, std::vector<store::BondCoupon>>& bond, const Decimal& close) {
    const Decimal nominal = bond.first.nominal.value_or(Decimal::from_int(1000));
    auto clean = times(close, nominal).div(Decimal::from_int(100));
    return clean ? *clean : Decimal{};
}

// A bond's coupon periods, figured once for the days of a history: where each opens
// and what it accrues (a coupon not fixed yet accrues the last fixed one before it).
struct CouponSpan {
    Day start;
    Day end;
    long long period = 1;
    Decimal pay;
};

// Accrued interest for days asked in rising order: a period that ended on or before a
// day asked can hold no later day, so the look-up starts past those.
struct Accrual {
    std::vector<CouponSpan> spans;
    std::size_t live = 0;

    explicit Accrual(const std::vector<store::BondCoupon>& coupons) {
        spans.reserve(coupons.size());
        Decimal remembered;
        for (const auto& coupon : coupons) {
            const long long period = std::max<std::int64_t>(coupon.period, 1);
            spans.push_back({day::add_days(coupon.day, -period), coupon.day, period,
                             coupon.pay.is_zero() ? remembered : coupon.pay});
            if (!coupon.pay.is_zero()) remembered = coupon.pay;
        }
    }

    // The first period in the list that holds the day.
    Decimal on(Day day) {
        while (live < spans.size() && spans[live].end <= day) ++live;
        for (std::size_t i = live; i < spans.size(); ++i) {
            const CouponSpan& span = spans[i];
            if (span.start <= day && day < span.end) {
                auto share = times(span.pay, Decimal::from_int(day::days_between(span.start, day)))
                                 .div(Decimal::from_int(span.period));
                return share ? *share : Decimal{};
            }
        }
        return Decimal{};
    }
};

// One instrument held through the days of a history. A day's value is figured as
// holding_value does; what depends only on the close (and, but for a bond, the
// quantity) is kept until they change, as most days repeat them.
struct Holding {
    std::int64_t quantity = 0;
    const PriceSource* source = nullptr;  // none without prices
    const Decimal* valued_close = nullptr;
    std::int64_t valued_quantity = 0;
    Decimal valued;  // a bond's clean price, another paper's whole value
    std::optional<Accrual> accrual;  // a bond's, once valued
    // close_on walked forward: the first close after the last day valued, and the
    // one before it (none before the first close).
    std::optional<std::map<Day, Decimal>::const_iterator> after;
    const Decimal* close = nullptr;

    // Days asked in rising order.
    std::optional<Decimal> value_on(Day day) {
        if (!after) after = source->closes.begin();
        for (; *after != source->closes.end() && (*after)->first <= day; ++*after) close = &(*after)->second;
        if (!close) return std::nullopt;
        const auto& bond = source->bond;
        if (close != valued_close || (!bond && quantity != valued_quantity)) {
            valued = bond ? clean_price(*bond, *close) : times(*close, Decimal::from_int(quantity));
            valued_close = close;
            valued_quantity = quantity;
        }
        if (!bond) return valued;
        if (!accrual) accrual.emplace(bond->second);
        return times(plus(valued, accrual->on(day)), Decimal::from_int(quantity));
    }
};

}  // namespace

Decimal accrued_interest(const std::vector<store::BondCoupon>& coupons, Day day) {
    return Accrual(coupons).on(day);
}

std::optional<Decimal> holding_value(const HistoryPrices& prices, std::string_view uid, std::int64_t quantity,
                                     Day day) {
    auto source = prices.find(uid);
    if (source == prices.end()) return std::nullopt;
    const Decimal* close = close_on(source->second, day);
    if (!close) return std::nullopt;
    Decimal unit = *close;
    if (const auto& bond = source->second.bond)
        unit = plus(clean_price(*bond, *close), accrued_interest(bond->second, day));
    return times(unit, Decimal::from_int(quantity));
}

std::vector<store::HistoryPoint> build(const std::vector<store::InvestOperation>& operations,
                                       const HistoryPrices& prices, Day today) {
    std::vector<const store::InvestOperation*> executed;
    for (const auto& op : operations)
        if (op.state == "EXECUTED") executed.push_back(&op);
    std::ranges::stable_sort(executed, {}, [](const store::InvestOperation* op) { return op->time; });
    std::vector<store::HistoryPoint> points;
    if (executed.empty()) return points;

    Decimal cash;
    std::map<std::string, Holding, std::less<>> held;
    std::size_t next = 0;
    for (Day d = executed.front()->day; d.ok() && d <= today; d = day::add_days(d, 1)) {
        for (; next < executed.size() && executed[next]->day <= d; ++next) {
            const auto& op = *executed[next];
            if (op.currency == "RUB") cash = plus(cash, op.payment);
            if (!op.instrument) continue;
            auto [holding, first] = held.try_emplace(*op.instrument);
            if (first)
                if (auto found = prices.find(*op.instrument); found != prices.end()) holding->second.source = &found->second;
            auto& quantity = holding->second.quantity;
            using enum store::invest_kinds::OperationGroup;
            switch (store::invest_kinds::operation_group(op.kind)) {
                case buy:
                case input_securities: quantity += op.quantity; break;
                case sell:
                case output_securities: quantity -= op.quantity; break;
                case repayment_full: quantity = 0; break;
                case input:
                case input_other:
                case output:
                case trade_other:
                case coupon:
                case dividend:
                case repayment:
                case repayment_other:
                case tax:
                case fee:
                case other: break;
            }
        }
        Decimal securities;
        for (auto& [uid, holding] : held) {
            if (holding.quantity == 0 || !holding.source) continue;
            if (auto value = holding.value_on(d)) securities = plus(securities, *value);
        }
        points.push_back({d, cash.round_dp(2), securities.round_dp(2)});
    }
    return points;
}

}  // namespace korvelin::invest::history
