/*
 * Builds the plan of one payout by appending lines in a fixed order: expense accounts, items, then
 * the buffer and savings, whose plan is what the earlier lines leave over. When the payout has
 * arrived, a last pass fills in the facts from own transfers, each account's flow being used up by
 * the first line that takes it, and appends lines for the flows nobody took. Balances go through
 * the shared `BalanceReads`, so an account's history is loaded once for several plans. The lookups
 * of rows in force, the check of a line against its plan and the salary estimate work on their
 * arguments alone.
 */
#include "budget/plan.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "notation/day.hpp"
#include "ledger/balance.hpp"
#include "ledger/classified.hpp"
#include "store/query.hpp"

namespace korvelin::budget {
namespace {

using store::budget::BudgetAccount;
using store::budget::BudgetItem;
using store::budget::BudgetMode;
using store::budget::BudgetRole;

// Flows of own transfers per account folder, in byte order of the folder.
using Flows = std::map<std::string, Decimal>;

// One unit of the account's currency: what a plan and its fact may differ by.
const Decimal kTolerance = Decimal::from_int(1);

// An account the book has no name for is shown by its folder.
std::string account_name(const ledger::Book& book, const std::string& folder) {
    const auto found = book.account_names.find(folder);
    return found != book.account_names.end() ? found->second : folder;
}

PlanLine line_of(LineKind kind, std::string name) {
    PlanLine line;
    line.kind = kind;
    line.name = std::move(name);
    return line;
}

// The addition can fail, so the result is passed up instead of leaving a wrong sum unnoticed.
Status add_to(Decimal& sum, const Decimal& value) {
    KRV_TRY(sum, sum.add(value));
    return {};
}

// The last row on or before the day of each key; a later row moves its key to the end.
template <class Row, class Key>
std::vector<Row> latest_rows(const std::vector<Row>& rows, Day day, Key key) {
    std::vector<Row> out;
    // The winner is picked by position, not by comparing `since`, so rows must come in ascending
    // `since`. Rows A since 1 March, B since 5 March and A since 10 March, asked for 12 March,
    // give B, then the second A; asked for 7 March they give the first A, then B.
    for (const Row& row : rows) {
        if (row.since > day) continue;
        std::erase_if(out, [&](const Row& kept) { return key(kept) == key(row); });
        out.push_back(row);
    }
    return out;
}

Result<Flows> transfer_flows(const ledger::Book& book, Day from, Day to) {
    Flows flows;
    // Amounts are added with their signs, so transfers in and out of one account net out. An
    // account whose transfers cancel stays in the map with zero.
    for (const ledger::LedgerOp& op : ledger::classified::paired_transfers(book, from, to))
        KRV_CHECK(add_to(flows[op.account.str()], op.amount));
    return flows;
}

// The account's flow, gone from `flows`; zero when it has none or a line took it.
Decimal take_flow(Flows& flows, const std::string& folder) {
    const auto found = flows.find(folder);
    if (found == flows.end()) return Decimal();
    Decimal flow = found->second;
    flows.erase(found);
    return flow;
}

Status take_facts(BalanceReads& reads, PeriodPlan& plan, const std::vector<BudgetAccount>& in_force,
                  const PlanSalary& salary, std::optional<Day> next, Day today) {
    const ledger::Book& book = reads.book;
    // The next payout's own day belongs to the next plan, so facts stop the day before it, or
    // today if that is earlier. With a payout on 10 March and the next on 25 March, today 20 March
    // gives 20 March and today 2 April gives 24 March.
    const Day until = next ? std::min(today, day::add_days(*next, -1)) : today;
    // Keeps the range from ending before it starts, for instance when the next payout falls on the
    // same day as this one.
    const Day fact_to = std::max(plan.day, until);
    plan.fact_to = fact_to;
    KRV_TRY(Flows flows, transfer_flows(book, plan.day, fact_to));

    for (PlanLine& line : plan.lines) {
        switch (line.kind) {
            case LineKind::expense:
            case LineKind::item:
                // Two lines on one account do not share its flow: the earlier takes it whole. If
                // 500 went to an account that has both an expense line and an item line, the
                // expense line shows 500 and the item 0.
                if (line.account) line.fact = take_flow(flows, *line.account);
                break;
            case LineKind::buffer: {
                // The buffer's fact is a balance, not a flow. `add_buffer_and_savings` sets the
                // account on each buffer line, so the dereference holds. The balance may be from
                // an earlier day when statements end before `fact_to`; with no known balance the
                // fact stays empty.
                KRV_TRY(std::optional<DatedBalance> left, plan::data_until(reads, *line.account, fact_to));
                if (left) line.fact = left->balance;
                break;
            }
            case LineKind::savings: {
                Decimal sum;
                // The line names just the first savings account, but its fact sums the flows of
                // all of them, less what an earlier line on the same account has already taken.
                for (const std::string& folder : plan::savings_accounts(in_force))
                    KRV_CHECK(add_to(sum, take_flow(flows, folder)));
                line.fact = sum;
                break;
            }
            case LineKind::other: break;
        }
    }
    // Money moved back to where the payout came in is no distribution.
    if (plan.income_account) flows.erase(*plan.income_account);
    for (const std::string& folder : salary.accounts) flows.erase(folder);
    // What is left went to accounts without a line, including a monthly expense account that this
    // payout does not carry. The lines are appended after the loop over `plan.lines` has ended,
    // because growing the vector inside it would invalidate the iteration.
    for (const auto& [folder, flow] : flows) {
        if (flow.is_zero()) continue;
        PlanLine& other = plan.lines.emplace_back(line_of(LineKind::other, account_name(book, folder)));
        other.account = folder;
        other.fact = flow;
    }
    return {};
}

// Lines of expense accounts; a monthly one this payout does not carry is left out.
Status add_expense_lines(BalanceReads& reads, PeriodPlan& plan, const std::vector<BudgetAccount>& in_force,
                         std::optional<Day> next) {
    const ledger::Book& book = reads.book;
    for (const BudgetAccount& row : in_force) {
        if (row.role != BudgetRole::expense) continue;
        PlanLine line = line_of(LineKind::expense, account_name(book, row.account));
        line.account = row.account;
        line.mode = row.mode;
        line.amount = row.amount;
        KRV_TRY(std::optional<DatedBalance> before, plan::data_until(reads, row.account, plan.before_day));
        if (before) {
            line.before = before->balance;
            line.before_on = before->on;
        }
        // On-demand rows and rows without an amount skip the due check and are listed with no
        // plan. A row without an amount in another mode thereby leaves the savings line without a
        // plan too.
        if (row.mode != BudgetMode::on_demand && row.amount) {
            if (!payouts::due_before(row.payouts, plan.day, next)) continue;
            // A fixed row gets its whole amount whatever the balance, while a limit is topped up:
            // limit 300 with 120 on the account plans 180, and with 350 it plans 0, not -50. A
            // limit with an unknown balance gets no plan.
            if (row.mode == BudgetMode::fixed) {
                line.plan = row.amount;
            } else if (row.mode == BudgetMode::limit && line.before) {
                KRV_TRY(Decimal missing, row.amount->sub(*line.before));
                line.plan = std::max(missing, Decimal());
            }
        }
        plan.lines.push_back(std::move(line));
    }
    return {};
}

void add_item_lines(PeriodPlan& plan, const store::budget::Budget& budget, std::optional<Day> next) {
    for (const BudgetItem& item : plan::items_in_force(budget, plan.day)) {
        // Items carry no mode and their plan is set in full, so each one that is due counts
        // towards the total.
        if (!payouts::due_before(item.payout, plan.day, next)) continue;
        PlanLine& line = plan.lines.emplace_back(line_of(LineKind::item, item.name));
        line.account = item.account;
        line.amount = item.amount;
        line.plan = item.amount;
    }
}

// What the lines so far need; none when one of them cannot tell.
Result<std::optional<Decimal>> planned_total(const std::vector<PlanLine>& lines) {
    Decimal total;
    for (const PlanLine& line : lines) {
        // Must come before the check for a missing plan: on-demand lines have none by design, and
        // would otherwise make the total unknown. Lines without a mode, such as items and the
        // buffer, compare unequal here and are counted.
        if (line.mode == BudgetMode::on_demand) continue;
        if (!line.plan) return std::optional<Decimal>();
        KRV_CHECK(add_to(total, *line.plan));
    }
    return std::optional<Decimal>(total);
}

Status add_buffer_and_savings(const ledger::Book& book, PeriodPlan& plan, const BudgetAccount& income,
                              const std::optional<DatedBalance>& income_before,
                              const std::vector<BudgetAccount>& in_force) {
    // An income account without a configured amount keeps a buffer of zero.
    const Decimal buffer = income.amount.value_or(Decimal());
    // `kept` points into the vector, so it must not be used after the next append to `plan.lines`.
    PlanLine& kept = plan.lines.emplace_back(
        line_of(LineKind::buffer, ::fmt::format("Буфер на счёте {}", account_name(book, income.account))));
    kept.account = income.account;
    kept.amount = buffer;
    kept.before = plan.income_before;
    if (income_before) kept.before_on = income_before->on;
    kept.plan = buffer;

    PlanLine savings = line_of(LineKind::savings, "Накопления");
    // Taken after the buffer line is in the list and before the savings line is, so the buffer
    // counts as a need and savings do not count themselves.
    KRV_TRY(std::optional<Decimal> total, planned_total(plan.lines));
    // With 200 on the account, a salary of 1000 and needs of 900 including the buffer, savings get
    // 300; needs of 1300 give -100, to be taken out of savings. If any of the three is unknown,
    // the plan stays empty.
    if (total && plan.salary && plan.income_before) {
        KRV_TRY(Decimal available, plan.income_before->add(*plan.salary));
        KRV_TRY(savings.plan, available.sub(*total));
    }
    const std::vector<std::string> savers = plan::savings_accounts(in_force);
    if (!savers.empty()) {
        savings.name = ::fmt::format("Накопления: {}", account_name(book, savers.front()));
        savings.account = savers.front();
    }
    plan.lines.push_back(std::move(savings));
    return {};
}

}  // namespace

std::string_view line_kind_text(LineKind kind) {
    // There is no default case, so a compiler that checks switches can point at a new kind without
    // a text.
    switch (kind) {
        case LineKind::expense: return "expense";
        case LineKind::item: return "item";
        case LineKind::buffer: return "buffer";
        case LineKind::savings: return "savings";
        case LineKind::other: break;
    }
    return "other";
}

std::string_view line_status_text(LineStatus status) {
    switch (status) {
        case LineStatus::done: return "done";
        case LineStatus::partial: return "partial";
        case LineStatus::pending: return "pending";
        case LineStatus::unknown: return "unknown";
        case LineStatus::stays: break;
    }
    return "stays";
}

namespace plan {

Result<PeriodPlan> build(store::Connection& db, const ledger::Book& book, const store::budget::Budget& budget,
                         const std::optional<PlanSource>& source, Day day, const PlanSalary& salary,
                         std::optional<Day> next, Day today) {
    // These histories live for this one call; to plan several payouts without reloading them, pass
    // one `BalanceReads` to the other overload.
    BalanceReads reads{db, book, {}};
    return build(reads, budget, source, day, salary, next, today);
}

Result<PeriodPlan> build(BalanceReads& reads, const store::budget::Budget& budget,
                         const std::optional<PlanSource>& source, Day day, const PlanSalary& salary,
                         std::optional<Day> next, Day today) {
    const ledger::Book& book = reads.book;
    PeriodPlan plan;
    plan.day = day;
    // A payout still ahead has no closing balance for the day before it, so today is used: for a
    // payout on 20 March, today 12 March gives 12 March and today 25 March gives 19 March.
    plan.before_day = std::min(today, day::add_days(day, -1));
    if (source) {
        plan.source = source->party;
        plan.nominal = source->nominal;
    }
    if (salary.kind != PlanSalary::Kind::none) plan.salary = salary.amount;
    plan.salary_estimated = salary.kind == PlanSalary::Kind::estimated;

    const std::vector<BudgetAccount> in_force = accounts_in_force(budget, day);
    // If several income rows are in force, the first one counts, that is, the one with the oldest
    // `since`.
    const auto income = std::find_if(in_force.begin(), in_force.end(),
                                     [](const BudgetAccount& row) { return row.role == BudgetRole::income; });
    plan.has_params = income != in_force.end();
    if (plan.has_params) {
        // The configured account wins over the one the money actually arrived on, which serves as
        // a fallback when no income row is in force. In that case the plan has no buffer or
        // savings line.
        plan.income_account = income->account;
    } else if (salary.kind == PlanSalary::Kind::received && !salary.accounts.empty()) {
        plan.income_account = salary.accounts.front();
    }
    std::optional<DatedBalance> income_before;
    if (plan.income_account) {
        KRV_TRY(income_before, data_until(reads, *plan.income_account, plan.before_day));
        if (income_before) plan.income_before = income_before->balance;
    }

    KRV_CHECK(add_expense_lines(reads, plan, in_force, next));
    add_item_lines(plan, budget, next);
    if (plan.has_params) KRV_CHECK(add_buffer_and_savings(book, plan, *income, income_before, in_force));
    // Has to run last: it matches flows to the finished lines in their order. An estimated or
    // unknown salary leaves the facts and `fact_to` unset.
    if (salary.kind == PlanSalary::Kind::received) KRV_CHECK(take_facts(reads, plan, in_force, salary, next, today));
    return plan;
}

namespace {

// The account's balance at the end of `day`, from its history read once; the same
// answer as the per-day read.
Result<ledger::balance::Balance> balance_on(BalanceReads& reads, std::string_view account, Day day) {
    auto found = reads.histories.find(account);
    if (found == reads.histories.end()) {
        // A failed load returns before the insertion, so the map holds complete histories and a
        // later ask tries again.
        KRV_TRY(ledger::balance::History history, ledger::balance::load_history(reads.db, reads.book, account));
        found = reads.histories.emplace(std::string(account), std::move(history)).first;
    }
    return ledger::balance::history_at(found->second, day);
}

}  // namespace

Result<std::optional<DatedBalance>> data_until(BalanceReads& reads, std::string_view account, Day day) {
    KRV_TRY(ledger::balance::Balance on_day, balance_on(reads, account, day));
    if (on_day) return std::optional(DatedBalance{*on_day, day});
    KRV_TRY(auto rows, store::query_rows<std::optional<std::string>>(
                           reads.db, "SELECT MAX(covered_to) FROM statement WHERE account = ?", account));
    // `MAX` over no statements still yields one row, holding null, so the value must be checked as
    // well as the row.
    if (rows.empty() || !std::get<0>(rows.front())) return std::optional<DatedBalance>();
    KRV_TRY(Day covered_to, notation::parse_day(*std::get<0>(rows.front())));
    // Falling back is right only when the statements end before the day. Asked for 10 March with
    // coverage to 5 March, the answer is the balance of 5 March, dated so; with coverage to 31
    // March the balance of the 10th is simply unknown.
    if (covered_to >= day) return std::optional<DatedBalance>();
    KRV_TRY(ledger::balance::Balance last, balance_on(reads, account, covered_to));
    if (!last) return std::optional<DatedBalance>();
    return std::optional(DatedBalance{*last, covered_to});
}

std::vector<BudgetAccount> account_rows_on(const store::budget::Budget& budget, Day day) {
    return latest_rows(budget.accounts, day, [](const BudgetAccount& row) -> const std::string& { return row.account; });
}

std::vector<BudgetAccount> accounts_in_force(const store::budget::Budget& budget, Day day) {
    std::vector<BudgetAccount> rows = account_rows_on(budget, day);
    // Dropped after the latest row is chosen, not before: a row with role none ends the account's
    // earlier role, and filtering first would bring that role back.
    std::erase_if(rows, [](const BudgetAccount& row) { return row.role == BudgetRole::none; });
    return rows;
}

std::vector<BudgetItem> items_in_force(const store::budget::Budget& budget, Day day) {
    std::vector<BudgetItem> rows =
        latest_rows(budget.items, day, [](const BudgetItem& row) -> const std::string& { return row.name; });
    // The same order matters here: an item of 500 since January and 0 since March is gone in
    // April, whereas filtering first would revive the 500.
    std::erase_if(rows, [](const BudgetItem& row) { return row.amount.is_zero(); });
    return rows;
}

std::vector<std::string> savings_accounts(const std::vector<BudgetAccount>& in_force) {
    std::vector<std::string> out;
    for (const BudgetAccount& row : in_force)
        if (row.role == BudgetRole::savings) out.push_back(row.account);
    return out;
}

std::optional<StatusOfLine> line_status(const PlanLine& line, bool checkable) {
    // Comparing an empty mode with `on_demand` is false, so item and savings lines go on to be
    // checked.
    if (!checkable || line.kind == LineKind::other || line.mode == BudgetMode::on_demand) return std::nullopt;
    if (line.kind == LineKind::buffer) return StatusOfLine{LineStatus::stays, std::nullopt};
    if (!line.plan) return StatusOfLine{LineStatus::unknown, std::nullopt};
    // Size and direction are split, so that a negative savings plan is measured like the others:
    // plan -100 with fact -100 counts as 100 and leaves 0.
    const Decimal wanted = line.plan->abs();
    if (wanted < kTolerance) return StatusOfLine{LineStatus::done, Decimal()};
    if (!line.fact) return StatusOfLine{LineStatus::unknown, wanted};
    // Money taken out of savings shows as an outflow.
    const Decimal counted = line.plan->is_negative() ? -*line.fact : *line.fact;
    // For a plan of 500, a fact of 200 is partial with 300 remaining, 499.50 is done with 0.50,
    // and 600 is done with 0. A fact of -50 is pending with 550, since money went the other way.
    // Done is tested before pending, so a plan of 1.20 with a fact of 0.50 is done.
    Result<Decimal> left = wanted.sub(counted);
    if (!left) return StatusOfLine{LineStatus::unknown, std::nullopt};  // beyond any real balance
    const Decimal remaining = std::max(*left, Decimal());
    if (*left < kTolerance) return StatusOfLine{LineStatus::done, remaining};
    if (counted < kTolerance) return StatusOfLine{LineStatus::pending, remaining};
    return StatusOfLine{LineStatus::partial, remaining};
}

}  // namespace plan

namespace payouts {

std::optional<Decimal> salary_estimate(const std::vector<Payout>& received, std::string_view party,
                                       std::optional<Day> scheduled) {
    const Payout* latest = nullptr;
    // Walks from the newest payout back, which relies on the order by `first`. For a payout
    // scheduled on 25 April, one received for 25 March is preferred to a newer one for 10 April,
    // as the two pay days may differ in amount.
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
        if (it->party != party) continue;
        if (!latest) latest = &*it;
        if (!scheduled) break;
        // The day numbers must be equal: a pay day of 31 that fell on 28 February does not match
        // 31 March, and the search goes on to older payouts before settling for the latest.
        if (it->nominal && it->nominal->day() == scheduled->day()) return it->amount;
    }
    if (!latest) return std::nullopt;
    return latest->amount;
}

}  // namespace payouts
}  // namespace korvelin::budget
