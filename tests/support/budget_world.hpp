#pragma once
// The large seeded world made into budget worlds: its employer a distributing source
// with a budget stored beside, or a source paid almost every day.
#include <filesystem>

namespace korvelin::testing {

// The employer pays on the 5th and the 20th; the salary account is the income account
// with a buffer, the first other account an envelope, two items.
void add_source_and_budget(const std::filesystem::path& db_path);
// The employer, paying on every day of the month (1–31), also names the SBP transfers
// from «Анна Сергеевна», the cashback, the cash deposits and the interest: a payout on
// most days (131 in the 190 days before 2029-01-02) and the same budget.
void add_daily_payouts(const std::filesystem::path& db_path);

}  // namespace korvelin::testing
