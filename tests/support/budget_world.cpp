/*
 * Turns a seeded ledger into a budget world by editing it in place: the employer's party row is
 * changed with SQL, while the accounts and items of the budget go through store::budget::edit. The
 * second function builds on the first and then widens the employer's pay days and aliases.
 */
#include "support/budget_world.hpp"

#include <string>

#include "base/day.hpp"
#include "records/budget_edit.hpp"
#include "store/budget.hpp"
#include "store/query.hpp"
#include "store/schema.hpp"
#include "support/must.hpp"
#include "support/write_key.hpp"

namespace korvelin::testing {

void add_source_and_budget(const std::filesystem::path& db_path) {
    store::Connection db = must(store::schema::open_rw(db_path, files::real_writer(), testing::write_key()));
    must(db.exec("UPDATE party SET distribute = 1, pay_days = '5,20' WHERE label = 'Работодатель'"));
    // The ledger must already hold a salary operation and a second account; without them at(0)
    // throws.
    const auto salary_account = must(
        store::query_rows<std::string>(db, "SELECT account FROM operation WHERE description LIKE 'Зарплата%' LIMIT 1"));
    const std::string income = std::get<0>(salary_account.at(0));
    // Ordered by folder, so the same envelope is chosen on each run.
    const auto other_account = must(store::query_rows<std::string>(
        db, "SELECT folder FROM account WHERE folder <> ? ORDER BY folder LIMIT 1", income));
    const std::string envelope = std::get<0>(other_account.at(0));
    const Day since = day::from_ymd(2024, 1, 1);
    using namespace records::budget_edit;
    const records::BudgetEdit edits[] = {
        {Account{income, "income", std::nullopt, "20000", "all"}},
        {Account{envelope, "expense", "limit", "30000", "all"}},
        {Item{"Ипотека", "45000", "10", std::nullopt}},
        {Item{"Валюта", "10000", "all", std::nullopt}},
    };
    for (const records::BudgetEdit& edit : edits) must(store::budget::edit(db, edit, since));
}

void add_daily_payouts(const std::filesystem::path& db_path) {
    add_source_and_budget(db_path);
    // Opened after the call above, whose '5,20' the update below replaces with '1,2,…,31'.
    store::Connection db = must(store::schema::open_rw(db_path, files::real_writer(), testing::write_key()));
    std::string days;
    for (int d = 1; d <= 31; ++d) {
        if (d > 1) days += ',';
        days += std::to_string(d);
    }
    must(db.exec("UPDATE party SET pay_days = '" + days + "' WHERE label = 'Работодатель'"));
    // Joining the four texts to the one matching party gives four alias rows.
    must(db.exec("INSERT INTO alias(pattern, party) SELECT text, id FROM party, (SELECT 'Анна Сергеевна' AS text "
                 "UNION ALL SELECT 'Кэшбэк за покупки' UNION ALL SELECT 'Внесение наличных' "
                 "UNION ALL SELECT 'Проценты на остаток') WHERE label = 'Работодатель'"));
}

}  // namespace korvelin::testing
