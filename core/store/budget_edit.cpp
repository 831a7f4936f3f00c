// Applying one budget edit: the checks in their order, then one row dated the edit day.
// Rows are only ever inserted (or replace the same day's), never updated or deleted.
#include <fmt/format.h>

#include <variant>

#include "base/unicode.hpp"
#include "notation/day.hpp"
#include "statement/kopecks.hpp"
#include "store/budget.hpp"
#include "store/query.hpp"
#include "store/registry_lookup.hpp"
#include "store/write_lock.hpp"

namespace korvelin::store::budget {
namespace {

constexpr const char* kBadSchedule = "график: «all» или число месяца 1–31";
// Every answer about the budget carries each name: an unbounded one would swell them all.
constexpr std::size_t kMaxItemName = 200;
// How much of a name that names no item its refusal repeats.
constexpr std::size_t kNotFoundNameChars = 60;

// An amount the role or mode requires: absent counts as the empty text.
Result<std::int64_t> required_amount(const std::optional<std::string>& text) {
    KRV_TRY(Decimal amount, parse_amount(text.value_or("")));
    if (amount.is_negative()) return fail("сумма не может быть отрицательной");
    return statement::to_kopecks(amount);
}

Status edit_account(Connection& db, const records::budget_edit::Account& change, const std::string& since) {
    const std::optional<BudgetRole> role = parse_role(change.role);
    if (!role) return fail("неизвестная роль");
    if (!parse_schedule(change.payouts)) return fail(kBadSchedule);
    std::optional<std::string_view> mode;
    std::optional<std::int64_t> kopecks;
    switch (*role) {
        case BudgetRole::income: {
            KRV_TRY(kopecks, required_amount(change.amount));
            break;
        }
        case BudgetRole::expense: {
            const std::optional<BudgetMode> known = change.mode ? parse_mode(*change.mode) : std::nullopt;
            if (!known) return fail("у расходного счёта нужен режим");
            mode = mode_text(*known);
            if (*known != BudgetMode::on_demand) {
                KRV_TRY(kopecks, required_amount(change.amount));
            }
            break;
        }
        case BudgetRole::savings:
        case BudgetRole::none: break;
    }
    KRV_CHECK(registry::account_known(db, change.account));
    return db.execute(
        "INSERT OR REPLACE INTO budget_account (account, since, role, mode, amount, payouts) VALUES (?, ?, ?, ?, ?, ?)",
        change.account, since, role_text(*role), mode, kopecks, change.payouts);
}

Status edit_item(Connection& db, const records::budget_edit::Item& change, const std::string& since) {
    const std::string_view name = unicode::typed_name(change.name);
    KRV_TRY(Decimal amount, parse_amount(change.amount));
    if (name.empty() || amount.sign() <= 0) return fail("у статьи нужны название и сумма больше нуля");
    if (unicode::char_count(name) > kMaxItemName) return fail("название длиннее 200 знаков");
    // Checked as every other name is; an item already stored under its name keeps it.
    KRV_TRY(const bool stored,
            query_flag(db, "SELECT EXISTS(SELECT 1 FROM budget_item WHERE name = ?)", std::string(name)));
    KRV_CHECK(registry::name_fits(name, stored ? std::optional<std::string_view>(name) : std::nullopt));
    if (!parse_schedule(change.payout)) return fail(kBadSchedule);
    KRV_TRY(std::int64_t kopecks, statement::to_kopecks(amount));
    if (change.account) KRV_CHECK(registry::account_known(db, *change.account));
    return db.execute("INSERT OR REPLACE INTO budget_item (name, since, amount, payout, account) VALUES (?, ?, ?, ?, ?)",
                      name, since, kopecks, change.payout, change.account);
}

// The zero row carries the payout of the newest row, read under the write lock so
// that no other writer changes the item between the read and the write.
Status remove_item(Connection& db, const records::budget_edit::RemoveItem& change, const std::string& since) {
    return under_write_lock(db, [&]() -> Status {
        KRV_TRY(Statement newest, db.prepare("SELECT payout FROM budget_item WHERE name = ? ORDER BY since DESC LIMIT 1"));
        KRV_TRY(std::string payout, latest_payout(newest, change.name));
        return db.execute(
            "INSERT OR REPLACE INTO budget_item (name, since, amount, payout, account) VALUES (?, ?, 0, ?, NULL)",
            change.name, since, payout);
    });
}

}  // namespace

Result<std::string> latest_payout(Statement& newest, std::string_view name) {
    KRV_CHECK(newest.bind(1, name));
    KRV_TRY(bool row, newest.step());
    if (!row) {
        // The name as sent, which can be of any length: cut as the page shows a long name.
        const std::string_view shown = unicode::first_chars(name, kNotFoundNameChars);
        return fail(::fmt::format("статья бюджета не найдена: {}{}", shown, shown.size() < name.size() ? "…" : ""));
    }
    return newest.get<std::string>(0);
}

Status edit(Connection& db, const records::BudgetEdit& change, Day day) {
    const std::string since = notation::day_text(day);
    return std::visit(
        [&](const auto& variant) -> Status {
            using V = std::decay_t<decltype(variant)>;
            if constexpr (std::is_same_v<V, records::budget_edit::Account>) return edit_account(db, variant, since);
            else if constexpr (std::is_same_v<V, records::budget_edit::Item>) return edit_item(db, variant, since);
            else return remove_item(db, variant, since);
        },
        change.value);
}

}  // namespace korvelin::store::budget
