/*
 * Gathers the distribution view from the stored budget, a ledger report of the recent window and
 * the payout sources. The report's operations are first grouped into payouts that arrived, and
 * from these come the pay days still expected. Each payout, expected or arrived, is then given to
 * `plan::build` with the day on which the following one begins, and the finished plan is turned
 * into display text by `period_view` and `line_view`. Account and item rows are added last, as
 * they stand today. Every fallible step goes through KRV_TRY, so the order of steps also decides
 * which failure is the one returned.
 */
#include "budget/distribution.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/report.hpp"
#include "store/budget.hpp"
#include "store/query.hpp"
#include "store/source.hpp"

namespace korvelin::budget {
namespace {

using store::budget::BudgetAccount;
using store::budget::BudgetItem;

// Limits more than the list of past payouts: `salary_estimate` is handed only the payouts found in
// this window, so a shorter one also leaves it less to go by.
constexpr int kWindowDays = 190;

// An unknown amount stays absent instead of turning into a zero, which would read as a known sum.
std::optional<std::string> money(const std::optional<Decimal>& amount) {
    return amount ? std::optional(notation::money_text(*amount)) : std::nullopt;
}

std::optional<std::string> day_text(const std::optional<Day>& day) {
    return day ? std::optional(notation::day_text(*day)) : std::nullopt;
}

// a + b when both are known; none also past the decimal's range.
std::optional<Decimal> sum_of(const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
    if (!a || !b) return std::nullopt;
    Result<Decimal> sum = a->add(*b);
    return sum ? std::optional(*sum) : std::nullopt;
}

// A line without a status does not hold the payout open, while one whose status is `unknown` does.
// The lines are checked here whatever `fact_to` says; the caller asks only about the latest payout
// that arrived.
bool still_open(const PeriodPlan& plan) {
    return std::ranges::any_of(plan.lines, [](const PlanLine& line) {
        const std::optional<StatusOfLine> status = plan::line_status(line, true);
        return status && (status->status == LineStatus::partial || status->status == LineStatus::pending ||
                          status->status == LineStatus::unknown);
    });
}

// Accounts with statements, not archived, by position then folder.
Result<std::vector<records::BudgetAccountRow>> account_rows(store::Connection& db, const ledger::Book& book,
                                                            const store::budget::Budget& budget, Day today) {
    // MAX reduces the statements of an account to one currency; should they differ, the greatest
    // in text order is taken. The inner join is what drops accounts without statements.
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string, std::string>(
                           db,
                           "SELECT a.folder, a.name, MAX(s.currency) FROM account a JOIN statement s ON s.account = "
                           "a.folder WHERE a.archived = 0 GROUP BY a.folder ORDER BY a.position, a.folder")));
    // Role none is shown as stored, unlike in the plan.
    const std::vector<BudgetAccount> in_force = plan::account_rows_on(budget, today);
    std::vector<records::BudgetAccountRow> out;
    for (auto& [folder, name, currency] : rows) {
        records::BudgetAccountRow row;
        // Copied and not moved, since `folder` is still the key of both lookups below.
        row.account = folder;
        const auto named = book.account_names.find(folder);
        // The name in the book wins over the one in the account table.
        row.name = named != book.account_names.end() ? named->second : std::move(name);
        row.currency = std::move(currency);
        // These defaults stand for an account the budget has no row for today: role none, every
        // payout, and no mode, amount or start date. A row in force overwrites them below.
        row.role = store::budget::role_text(store::budget::BudgetRole::none);
        row.payouts = "all";
        const auto found = std::ranges::find(in_force, folder, &BudgetAccount::account);
        if (found != in_force.end()) {
            row.role = store::budget::role_text(found->role);
            if (found->mode) row.mode = std::string(store::budget::mode_text(*found->mode));
            row.amount = money(found->amount);
            row.payouts = store::budget::schedule_text(found->payouts);
            row.since = notation::day_text(found->since);
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Only the items in force on `today` are listed, in the order `items_in_force` gives them.
std::vector<records::BudgetItemRow> item_rows(const store::budget::Budget& budget, Day today) {
    std::vector<records::BudgetItemRow> out;
    for (const BudgetItem& item : plan::items_in_force(budget, today))
        out.push_back({.name = item.name,
                       .amount = notation::money_text(item.amount),
                       .payout = store::budget::schedule_text(item.payout),
                       .account = item.account,
                       .since = notation::day_text(item.since)});
    return out;
}

}  // namespace

Result<records::Distribution> distribution(store::Connection& db, const ledger::Book& book, Day today) {
    KRV_TRY(const store::budget::Budget budget, store::budget::load(db));
    KRV_TRY(const ledger::PeriodReport report, ledger::report::build(db, book, day::add_days(today, -kWindowDays), today));
    KRV_TRY(const std::vector<store::source::PayoutSource> parties, store::source::distributed_parties(db));
    std::vector<PaySource> sources;
    // The label goes in as the key, because `payouts::received` compares it with the party of each
    // operation.
    for (const store::source::PayoutSource& party : parties) sources.push_back({party.label, party.days});
    // Sorted by first day, oldest first. The loop over `arrived` below depends on this when it
    // takes the next element as the end of a period.
    const std::vector<Payout> arrived = payouts::received(report.ops, sources, *report.cancelled);
    const std::vector<UpcomingPayDay> expected = payouts::upcoming(sources, arrived, today);

    records::Distribution out;
    out.today = notation::day_text(today);
    // One object serves all the `plan::build` calls below, for the coming payout and the arrived
    // ones alike.
    BalanceReads reads{db, book, {}};

    // The next payout: the first expected one, expected on the Friday before a weekend;
    // without any, the present balances.
    std::optional<Day> first_expected;
    // Nothing is expected when no source has pay days.
    if (!expected.empty()) {
        const UpcomingPayDay& coming = expected.front();
        // Two dates are kept apart from here on: the nominal one identifies the payout and its
        // estimate, the shifted one is the day the plan starts. A nominal Saturday the 15th is
        // planned from Friday the 14th.
        first_expected = payouts::shift_weekend(coming.date);
        const std::optional<Decimal> estimate = payouts::salary_estimate(arrived, coming.party, coming.date);
        // The coming period ends where the second expected payout begins. `upcoming` gives two
        // dates for each source with pay days, so a single source is enough to have an end here.
        const std::optional<Day> after =
            expected.size() > 1 ? std::optional(payouts::shift_weekend(expected[1].date)) : std::nullopt;
        KRV_TRY(const PeriodPlan next,
                plan::build(reads, budget, PlanSource{coming.party, coming.date}, *first_expected,
                            estimate ? PlanSalary::estimated(*estimate) : PlanSalary::unknown(), after, today));
        out.next = payouts::period_view(next);
    } else {
        // With no payout to wait for, the plan starts today, has no source, no known salary and no
        // end.
        KRV_TRY(const PeriodPlan next,
                plan::build(reads, budget, std::nullopt, today, PlanSalary::unknown(), std::nullopt, today));
        out.next = payouts::period_view(next);
    }

    // Walks from the newest to the oldest, so `out.payouts` has the latest first. Testing before
    // the decrement keeps the unsigned index from wrapping: three payouts give 2, 1, 0, and an
    // empty list gives no round at all.
    for (std::size_t i = arrived.size(); i-- > 0;) {
        const Payout& payout = arrived[i];
        // A payout's period lasts until the first day of the one after it. The newest has no
        // successor in the list and ends at the first expected day, or has no end when none is
        // expected.
        const std::optional<Day> after = i + 1 < arrived.size() ? std::optional(arrived[i + 1].first) : first_expected;
        KRV_TRY(const PeriodPlan planned, plan::build(reads, budget, PlanSource{payout.party, payout.nominal},
                                                      payout.first, PlanSalary::received(payout), after, today));
        out.payouts.push_back(payouts::period_view(planned));
        // Only the newest payout can be current, and it is a copy: the same view also stays in
        // `out.payouts`.
        if (i + 1 == arrived.size() && still_open(planned)) out.current = out.payouts.back();
    }

    KRV_TRY(out.accounts, account_rows(db, book, budget, today));
    out.items = item_rows(budget, today);
    for (const store::source::PayoutSource& party : parties)
        out.sources.push_back({.party = party.party, .label = party.label, .days = party.days});
    return out;
}

namespace payouts {

// The available sum is the salary plus what the income account held before, and it is left out
// when either is unknown.
records::PayoutPlan period_view(const PeriodPlan& plan) {
    records::PayoutPlan out{.source = plan.source,
                            .nominal = day_text(plan.nominal),
                            .day = notation::day_text(plan.day),
                            .salary = money(plan.salary),
                            .salary_estimated = plan.salary_estimated,
                            .income_account = plan.income_account,
                            .income_before = money(plan.income_before),
                            .before_day = notation::day_text(plan.before_day),
                            .available = money(sum_of(plan.salary, plan.income_before)),
                            .fact_to = day_text(plan.fact_to),
                            .has_params = plan.has_params,
                            .lines = {}};
    for (const PlanLine& line : plan.lines) out.lines.push_back(line_view(line, plan.fact_to.has_value()));
    return out;
}

records::BudgetLine line_view(const PlanLine& line, bool checkable) {
    // Without a status the line shows neither a status nor a remaining sum.
    const std::optional<StatusOfLine> status = plan::line_status(line, checkable);
    std::optional<Decimal> after;
    // What the account should hold afterwards. An expense adds the plan to the earlier balance, so
    // 1000 before and 500 planned give 1500, and nothing is shown if either is unknown. A buffer
    // shows its plan alone, and other kinds leave this blank.
    if (line.kind == LineKind::expense) after = sum_of(line.before, line.plan);
    if (line.kind == LineKind::buffer) after = line.plan;
    return {.kind = std::string(line_kind_text(line.kind)),
            .name = line.name,
            .account = line.account,
            .mode = line.mode ? std::optional(std::string(store::budget::mode_text(*line.mode))) : std::nullopt,
            .amount = money(line.amount),
            .before = money(line.before),
            .before_on = day_text(line.before_on),
            .plan = money(line.plan),
            .fact = money(line.fact),
            .after = money(after),
            .status = status ? std::optional(std::string(line_status_text(status->status))) : std::nullopt,
            .remaining = status ? money(status->remaining) : std::nullopt};
}

}  // namespace payouts
}  // namespace korvelin::budget
