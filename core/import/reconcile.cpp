/*
 * Adds up a statement's operations and compares the sums with the count, totals and closing
 * balance the statement carries, giving one line of user text for each disagreement. reconcile
 * calls reconcile_totals for a printed statement alone, and that takes both sums from
 * operation_sums.
 */
#include "import/reconcile.hpp"

#include <fmt/format.h>

#include "parsers/common.hpp"
#include "statement/kopecks.hpp"

namespace korvelin::import {
namespace {

struct Sums {
    Decimal expense;  // positive
    Decimal income;
};

// Parsed amounts fit 64-bit kopecks, so their sums fit the decimal; a sum that still
// overflows is no sum at all.
Result<Sums> operation_sums(const statement::Statement& st) {
    Sums sums;
    for (const auto& op : st.operations) {
        // Expenses come as negative amounts and are subtracted, so their sum is positive: -150.25,
        // -49.75 and 1000 give expense 200.00 and income 1000.00.
        if (op.amount.is_negative()) {
            KRV_TRY(sums.expense, sums.expense.sub(op.amount));
        } else if (!op.amount.is_zero()) {
            KRV_TRY(sums.income, sums.income.add(op.amount));
        }
    }
    sums.expense = parsers::common::round_money(sums.expense);
    sums.income = parsers::common::round_money(sums.income);
    return sums;
}

}  // namespace

std::vector<std::string> reconcile_totals(const statement::Statement& st) {
    std::vector<std::string> issues;
    // No return here: an operation count in the footer is still compared below.
    if (!st.closing && !st.footer_expense && !st.footer_income) issues.emplace_back("в выписке нет итогов для сверки");
    if (st.footer_count && *st.footer_count != st.operations.size()) {
        issues.push_back(::fmt::format("операций {}, в подвале {}", st.operations.size(), *st.footer_count));
    }
    auto sums = operation_sums(st);
    if (!sums) {
        // Without sums nothing further can be compared, so the issues found so far are returned
        // with this one.
        issues.emplace_back(statement::kAmountTooLarge);
        return issues;
    }
    const auto& [expense, income] = *sums;
    if (st.footer_expense && expense != *st.footer_expense) {
        issues.push_back(::fmt::format("расход {}, в подвале {}", expense.to_string(), st.footer_expense->to_string()));
    }
    if (st.footer_income && income != *st.footer_income) {
        issues.push_back(::fmt::format("приход {}, в подвале {}", income.to_string(), st.footer_income->to_string()));
    }
    if (st.opening && st.closing) {
        auto with_income = st.opening->add(income);
        // A failed addition is carried on as the balance, so one check covers both steps.
        auto balance = with_income ? with_income->sub(expense) : with_income;
        if (!balance) {
            issues.emplace_back(statement::kAmountTooLarge);
            return issues;
        }
        const Decimal computed = parsers::common::round_money(*balance);
        if (computed != *st.closing) {
            issues.push_back(
                ::fmt::format("остаток по операциям {}, в выписке {}", computed.to_string(), st.closing->to_string()));
        }
    }
    return issues;
}

Reconciled reconcile(const statement::Statement& st) {
    // Lower levels pass through with no mismatches, their totals not looked at here.
    if (st.level != statement::Level::printed) return {st.level, {}};
    return {statement::Level::printed, reconcile_totals(st)};
}

}  // namespace korvelin::import
