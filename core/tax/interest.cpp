/*
 * Adds up a year's interest in roubles, by account name and by side, and taxes the Russian side
 * above the tax-free amount. `interest` picks out and classifies the year's operations, then hands
 * them to `interest_of`, which a caller already holding such a list can use directly. When the
 * tax-free amount is not known, the sums still come back, with a note and no tax figures.
 */
#include "tax/interest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "ledger/report.hpp"
#include "store/query.hpp"
#include "tax/calc.hpp"
#include "tax/saturating.hpp"
#include "tax/tax_free_amount.hpp"
#include "tax/year_ops.hpp"

namespace korvelin::tax::year {
namespace {

constexpr std::string_view kInterestCode = "interest";
constexpr std::string_view kForeignBank = "freedom";

using Banks = std::map<std::string, std::string, std::less<>>;

Result<Banks> account_banks(store::Connection& db) {
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string>(db, "SELECT folder, bank FROM account")));
    Banks banks;
    for (auto& [folder, bank] : rows) banks.emplace(std::move(folder), std::move(bank));
    return banks;
}

// Falls back to the folder when the book has no name for it or an empty one. The view points into
// `book` or `folder` and must not outlive them.
std::string_view account_name(const ledger::Book& book, std::string_view folder) {
    const auto named = book.account_names.find(folder);
    return named == book.account_names.end() || named->second.empty() ? folder : std::string_view(named->second);
}

// A linear search over a vector keeps the names in order of first appearance, which a sorted map
// would lose; accounts that share a name are merged into one entry.
void add_to(std::vector<std::pair<std::string, Decimal>>& list, std::string_view name, const Decimal& value) {
    const auto entry = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == name; });
    if (entry == list.end()) {
        list.emplace_back(std::string(name), value);
    } else {
        entry->second = plus(entry->second, value);
    }
}

std::string known_note(const TaxFreeAmount& amount, int without_rate) {
    return ::fmt::format(
        "факт по выпискам в базе, валюта — по курсу ЦБ на день получения; необлагаемая сумма — 1 млн ₽ × {} % "
        "(наибольшая ключевая ставка на 1-е число месяцев){}; проценты закрытых договоров без выписок и прогноз до "
        "конца года — через extra_russian{}",
        amount.rate.normalize().to_string(), amount.final ? "" : ", предварительно: ставка может вырасти",
        without_rate > 0 ? ::fmt::format("; без курса ЦБ, не вошли: {}", without_rate) : std::string());
}

}  // namespace

Result<InterestIncome> interest(store::Connection& db, const ledger::Book& book, std::int32_t year,
                                const Decimal& extra_russian, Day today) {
    const auto days = days_of(year);
    if (!days) return fail("год вне диапазона");
    const std::vector<ledger::LedgerOp> ops = classified(book, days->first, days->last);
    return interest_of(db, book, ops, year, extra_russian, today);
}

Result<InterestIncome> interest_of(store::Connection& db, const ledger::Book& book,
                                   std::span<const ledger::LedgerOp> year_ops, std::int32_t year,
                                   const Decimal& extra_russian, Day today) {
    // Checked here as well, since this function can be called without going through `interest`.
    if (!days_of(year)) return fail("год вне диапазона");
    KRV_TRY(const Banks banks, account_banks(db));

    InterestIncome out;
    out.year = year;
    int without_rate = 0;
    for (const ledger::LedgerOp& op : year_ops) {
        if (op.category_code != kInterestCode) continue;
        // An operation with no rouble value enters neither the totals nor `by_account`; it is only
        // counted, so that the note can tell how many were left out.
        const std::optional<Decimal> value = ledger::amount_rub(book, op);
        if (!value) {
            ++without_rate;
            continue;
        }
        add_to(out.by_account, account_name(book, op.account), *value);
        const auto bank = banks.find(op.account.view());
        // An account with no row in the account table counts as Russian.
        Decimal& side = bank != banks.end() && bank->second == kForeignBank ? out.foreign : out.russian;
        side = plus(side, *value);
    }
    // The extra joins the Russian total but no account's entry, so `by_account` need not add up to
    // `russian` plus `foreign`.
    out.russian = plus(out.russian, extra_russian);

    KRV_TRY(const std::optional<TaxFreeAmount> free, tax_free_amount(db, year, today));
    if (!free) {
        out.note = ::fmt::format("необлагаемая сумма за {} не известна: правило с 2023 года, ставок ЦБ за год в базе нет",
                                 year);
        return out;
    }
    out.exempt = free->amount;
    // Only the Russian side is taxed here. With 250 000 of interest and 210 000 exempt, 40 000 is
    // taxable and the tax at 13 per cent is 5 200.
    out.taxable = calc::excess_over(out.russian, free->amount);
    out.tax = calc::scale_tax(*out.taxable, calc::NDFL_INVEST_SCALE);
    out.exempt_final = free->final;
    out.note = known_note(*free, without_rate);
    return out;
}

}  // namespace korvelin::tax::year
