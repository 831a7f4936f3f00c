/*
 * Works out one calendar year's income tax from the ledger, the stored statements and the broker
 * tables. `compute` first fixes the days that bound the figures, then fills one `TaxYear` step by
 * step: salary, interest, broker money, the taxes on them, and last the notes, rates and payments
 * the user makes himself. Order matters, since foreign tax is measured on top of the salary tax
 * and the closing steps read fields set before them. The helpers only read the database and the
 * book, and a failed read ends the computation with its error.
 */
#include "tax/year.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <span>
#include <string_view>

#include "cbr/stored.hpp"
#include "notation/day.hpp"
#include "invest/posting.hpp"
#include "ledger/report.hpp"
#include "store/invest.hpp"
#include "store/invest_kinds.hpp"
#include "store/query.hpp"
#include "tax/calc.hpp"
#include "tax/interest.hpp"
#include "tax/saturating.hpp"
#include "tax/unrated.hpp"
#include "tax/year_ops.hpp"

namespace korvelin::tax::year {
namespace {

constexpr std::string_view kSalaryCode = "salary";
constexpr std::int64_t kIisCap = 400'000;
// The year's taxes fall due in the next one, which must still be a day the system keeps.
constexpr int kLastTaxYear = day::kLastYear - 1;

// The latest day a bank statement covers. A broker statement is left out: the broker
// sync writes one covering the sync day, which would move the data date with every sync.
Result<std::optional<Day>> data_date(store::Connection& db, bool broker_tables) {
    // The query may name `invest_account` only when that table exists; a database without it would
    // reject the statement.
    const std::string_view sql =
        broker_tables ? "SELECT MAX(covered_to) FROM statement s "
                        "WHERE NOT EXISTS (SELECT 1 FROM invest_account a WHERE a.id = s.contract)"
                      : "SELECT MAX(covered_to) FROM statement";
    KRV_TRY(auto rows, store::query_rows<std::optional<std::string>>(db, sql));
    // MAX over no rows still yields one row holding NULL, so the value is checked as well as the
    // row.
    if (rows.empty() || !std::get<0>(rows.front())) return std::optional<Day>{};
    KRV_TRY(Day day, notation::parse_day(*std::get<0>(rows.front())));
    return std::optional<Day>(day);
}

struct SalaryFigures {
    std::vector<SalaryReceipt> receipts;
    Decimal net;
};

// Receipts are kept one by one for the forecast, and `net` is their sum. An operation without a
// rouble amount enters neither; `unrated_notes` names it later.
SalaryFigures salary_of(const ledger::Book& book, std::span<const ledger::LedgerOp> ops) {
    SalaryFigures out;
    for (const ledger::LedgerOp& op : ops) {
        if (op.category_code != kSalaryCode || op.amount <= Decimal{}) continue;
        const std::optional<Decimal> value = ledger::amount_rub(book, op);
        if (!value) continue;
        out.receipts.push_back({op.date, *value});
        out.net = plus(out.net, *value);
    }
    return out;
}

struct BrokerFigures {
    Decimal coupons;
    Decimal iis_coupons;
    Decimal dividends;
    // Net of refunds: payments of −1300 and +300 leave 1000, and refunds alone make it negative.
    Decimal withheld;
    Decimal iis_contributed;
    bool linked = false;  // the broker's accounts are in the database
};

Result<BrokerFigures> broker_of(store::Connection& db, bool broker_tables, Day first, Day end) {
    BrokerFigures out;
    if (!broker_tables) return out;
    KRV_TRY(const std::vector<store::InvestAccount> accounts, store::invest::load_accounts(db));
    // The tables can exist while holding no account, so `linked` looks at the rows; the notes name
    // the broker's day only when it is true.
    out.linked = !accounts.empty();
    // The keys are views of the ids in `accounts`, which must therefore outlive this map.
    std::map<std::string_view, std::optional<store::invest_kinds::AccountKind>> kinds;
    for (const store::InvestAccount& account : accounts)
        kinds.emplace(account.id, store::invest_kinds::account_kind(account.kind));
    KRV_TRY(const std::vector<store::InvestOperation> operations, store::invest::load_operations(db, std::nullopt));
    using invest::posting::MoneyClass;
    invest::posting::each_executed_money(operations, [&](const store::InvestOperation& op, MoneyClass money) {
        if (op.currency != "RUB" || op.day < first || op.day > end) return;
        const auto kind = kinds.find(op.account);
        // An operation of an unlisted account, or of one whose kind was not recognised, counts as
        // outside IIS.
        const bool iis = kind != kinds.end() && kind->second == store::invest_kinds::AccountKind::iis;
        switch (money) {
            case MoneyClass::in:
                if (iis && store::invest_kinds::operation_group(op.kind) == store::invest_kinds::OperationGroup::input)
                    out.iis_contributed = plus(out.iis_contributed, op.payment);
                break;
            case MoneyClass::coupon: {
                Decimal& to = iis ? out.iis_coupons : out.coupons;
                to = plus(to, op.payment);
                break;
            }
            case MoneyClass::dividend: out.dividends = plus(out.dividends, op.payment); break;
            // Tax payments are negative: withheld counts up, a refund counts down.
            case MoneyClass::tax: out.withheld = minus(out.withheld, op.payment); break;
            case MoneyClass::out:
            case MoneyClass::fee: break;
        }
    });
    return out;
}

// The rate of the first bracket whose limit the amount stays strictly below: an
// amount exactly at a limit is taxed at the next rate.
std::int64_t reached_rate(const Decimal& amount, std::span<const NdflBracket> scale) {
    // A row without a limit takes any amount, so 0 comes back only when the scale has no such row
    // and the amount is under none of its limits.
    for (const NdflBracket& row : scale)
        if (!row.limit || amount < Decimal::from_int(*row.limit)) return row.rate;
    return 0;
}

// Without a broker only the statements' day is a fact's end: the broker's day would name
// operations that are not there.
std::vector<std::string> notes_of(const TaxYear& t, Day end, bool exempt_final, bool broker) {
    const std::string fact =
        t.as_of == end || !broker ? ::fmt::format("Факт с 1 января по {}", day::dotted(t.as_of))
                                  : ::fmt::format("Факт с 1 января: выписки банков по {}, операции брокера по {}",
                                                  day::dotted(t.as_of), day::dotted(end));
    std::vector<std::string> notes;
    notes.push_back(fact +
                    "; начисленная зарплата восстановлена по сумме на счёт по шкале 13–22 %: вычеты, другие "
                    "работодатели и выплаты не через «Зарплату» не видны.");
    notes.push_back(
        "Результат продажи бумаг считает брокер: его налог — в удержанном брокером, сам результат в порог 2,4 млн ₽ "
        "здесь не включён.");
    const std::int32_t next = t.year + 1;
    if (!t.foreign_interest.is_zero())
        notes.push_back(::fmt::format("Иностранные проценты — 3-НДФЛ до 30 апреля {}, уплата до 15 июля; налог, "
                                      "удержанный за рубежом, можно зачесть по соглашению.",
                                      next));
    if (t.exempt) {
        if (!exempt_final)
            notes.push_back("Необлагаемая сумма предварительная — по ключевой ставке на 1-е число прошедших месяцев: "
                            "если ставка вырастет, она увеличится.");
        notes.push_back(::fmt::format("Налог с процентов РФ — по уведомлению ФНС, уплата до 1 декабря {}.", next));
    } else {
        notes.push_back(::fmt::format(
            "Необлагаемая сумма процентов за {} не задана — налог с процентов РФ не посчитан.", t.year));
    }
    if (!t.iis_contributed.is_zero())
        notes.push_back(::fmt::format("Возврат по ИИС — по 3-НДФЛ или упрощённо с {} года.", next));
    return notes;
}

std::vector<SelfPayItem> self_pay_of(const TaxYear& t) {
    const int next = t.year + 1;
    std::vector<SelfPayItem> items;
    // Only a tax above zero becomes an item, due in the year after: 2024 gives 15 July and 1
    // December 2025. Salary tax and tax withheld by the broker are not listed, as the user does
    // not pay them himself.
    if (t.foreign_tax > Decimal{})
        items.push_back({"проценты иностранных банков", ::fmt::format("3-НДФЛ до 30 апреля {}", next),
                         day::from_ymd(next, 7, 15), t.foreign_tax});
    if (t.interest_tax && *t.interest_tax > Decimal{})
        items.push_back({"проценты банков РФ сверх необлагаемой суммы", "по уведомлению ФНС",
                         day::from_ymd(next, 12, 1), *t.interest_tax});
    return items;
}

}  // namespace

Result<TaxYear> compute(store::Connection& db, const ledger::Book& book, std::int32_t year, Day today) {
    const std::optional<YearDays> days = days_of(year, kLastTaxYear);
    if (!days) return fail("год вне диапазона");
    // For a past year this is 31 December, for the current one today. For a year still ahead it
    // falls before 1 January, so the salary and broker spans are empty.
    const Day end = std::min(today, days->last);

    KRV_TRY(const bool broker_tables, cbr::table_exists(db, "invest_account"));
    KRV_TRY(const std::optional<Day> data_day, data_date(db, broker_tables));
    TaxYear t;
    t.year = year;
    // Statements may end earlier than `end`, even before the year begins; no forecast is made
    // then.
    t.as_of = data_day ? std::min(end, *data_day) : end;

    // One classified copy of the year serves the interest and the salary; the salary
    // stops at `end`, so operations booked after it need a copy of their own.
    const std::vector<ledger::LedgerOp> year_ops = classified(book, days->first, days->last);
    std::vector<ledger::LedgerOp> to_end;
    std::span<const ledger::LedgerOp> salary_ops = year_ops;
    // `salary_ops` views `year_ops` or `to_end`, and both must stay alive because the notes read
    // it again. The second copy is made only if something is booked past `end`.
    if (std::any_of(year_ops.begin(), year_ops.end(), [&](const ledger::LedgerOp& op) { return op.book_date > end; })) {
        to_end = classified(book, days->first, end);
        salary_ops = to_end;
    }
    SalaryFigures salary = salary_of(book, salary_ops);
    t.salary_net = salary.net;
    t.salary_gross = salary.net.is_zero() ? Decimal{} : calc::gross_from_net(salary.net);
    t.salary_tax = calc::scale_tax(t.salary_gross, calc::NDFL_SCALE);

    KRV_TRY(const InterestIncome interest, interest_of(db, book, year_ops, year, Decimal{}, today));
    t.russian_interest = interest.russian;
    t.foreign_interest = interest.foreign;
    t.exempt = interest.exempt;

    // Foreign interest sits on top of the salary, so its tax is the growth of the whole: 275 000
    // on both less 260 000 on the salary alone gives 15 000.
    t.foreign_tax = minus(calc::scale_tax(plus(t.salary_gross, t.foreign_interest), calc::NDFL_SCALE), t.salary_tax);

    KRV_TRY(const BrokerFigures broker, broker_of(db, broker_tables, days->first, end));
    t.coupons = broker.coupons;
    t.iis_coupons = broker.iis_coupons;
    t.dividends = broker.dividends;
    t.broker_withheld = broker.withheld;
    t.iis_contributed = broker.iis_contributed;

    // Russian interest is taxed on top of the coupons and dividends, whose tax the
    // broker has withheld already.
    const Decimal invest_base = plus(t.coupons, t.dividends);
    // Base and tax are set only here, which keeps them present exactly when `exempt` is.
    if (t.exempt) {
        t.interest_base = calc::excess_over(t.russian_interest, *t.exempt);
        t.interest_tax = calc::invest_tax_on_top(invest_base, *t.interest_base);
    }
    // Contributions of 500 000 count as 400 000; 300 000 count in full.
    t.iis_refund = calc::marginal_tax(t.salary_gross, std::min(t.iis_contributed, Decimal::from_int(kIisCap)));
    // The IIS refund is not taken off, and an uncomputed interest tax adds nothing.
    t.total = plus(plus(plus(t.salary_tax, t.foreign_tax), t.broker_withheld), t.interest_tax.value_or(Decimal{}));
    if (t.as_of.year() == std::chrono::year(year)) t.forecast = forecast::salary_forecast(salary.receipts, t.as_of);

    t.notes = notes_of(t, end, interest.exempt_final, broker.linked);
    // The salary span is the one summed above, so its notes cover exactly the receipts left out of
    // `net`.
    for (std::string& note : unrated_notes(book, salary_ops, year_ops)) t.notes.push_back(std::move(note));
    // Both rates are taken at the top of the income on their scale; without a tax-free amount the
    // investment one covers coupons and dividends alone.
    t.salary_rate = reached_rate(plus(t.salary_gross, t.foreign_interest), calc::NDFL_SCALE);
    t.invest_rate = reached_rate(plus(invest_base, t.interest_base.value_or(Decimal{})), calc::NDFL_INVEST_SCALE);
    t.self_pay = self_pay_of(t);
    return t;
}

}  // namespace korvelin::tax::year
