/*
 * Tells an account number's kind, holder and currency from its characters alone, through two
 * constant tables. The number's shape is checked first; then its opening characters are matched
 * against the class prefixes and characters 6 to 8 against the currency codes. The two lookups are
 * independent, so a well-formed number with an unknown prefix or currency still gives a result.
 * The text pattern at the end repeats the two shapes the check accepts, so a change to one must be
 * made in both.
 */
#include "accounts/classify.hpp"

#include "base/static_pattern.hpp"

#include <array>

namespace korvelin::accounts {
namespace {

struct ClassRow {
    std::string_view prefix;
    std::string_view kind;
    std::string_view holder;  // empty: none
};

// Balance-account codes of the Bank of Russia chart of accounts.
constexpr std::array<ClassRow, 20> kClasses{{
    {"40817", "счёт физлица", ""},
    {"40820", "счёт физлица-нерезидента", ""},
    {"423", "вклад физлица", ""},
    {"426", "вклад физлица-нерезидента", ""},
    {"40914", "кошелёк физлица", ""},
    {"455", "кредит физлица", ""},
    {"457", "кредит физлица-нерезидента", ""},
    {"40802", "счёт ИП", "<ИП>"},
    {"405", "счёт госорганизации", "<организация>"},
    {"406", "счёт госорганизации", "<организация>"},
    {"407", "счёт организации", "<организация>"},
    {"40807", "счёт организации-нерезидента", "<организация>"},
    {"03100", "казначейский счёт", "<казначейство>"},
    {"03212", "казначейский счёт", "<казначейство>"},
    {"40101", "счёт казначейства", "<казначейство>"},
    {"40102", "счёт казначейства", "<казначейство>"},
    {"301", "корсчёт банка", ""},
    {"3023", "транзитный счёт банка", ""},
    {"4742", "расчётный счёт банка", ""},
    {"706", "счёт доходов и расходов банка", ""},
}};

// The "RUR" row also serves the 15-character shape, where letters stand in place of the numeric
// code.
struct CurrencyRow {
    std::string_view code;
    std::string_view currency;
};

// ISO 4217 numeric codes, and the old rouble code as banks still print it.
constexpr std::array<CurrencyRow, 14> kCurrencies{{
    {"810", "RUB"}, {"643", "RUB"}, {"RUR", "RUB"}, {"840", "USD"}, {"978", "EUR"},
    {"156", "CNY"}, {"398", "KZT"}, {"949", "TRY"}, {"826", "GBP"}, {"756", "CHF"},
    {"392", "JPY"}, {"933", "BYN"}, {"051", "AMD"}, {"981", "GEL"},
}};

// True for an empty view; the caller fixes the lengths beforehand.
bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool accepted_shape(std::string_view n) {
    if (n.size() == 20) return all_digits(n);
    if (n.size() == 15) return all_digits(n.substr(0, 5)) && n.substr(5, 3) == "RUR" && all_digits(n.substr(8));
    return false;
}

// The longest prefix that starts the number; the earlier row on a tie.
const ClassRow* class_row(std::string_view number) {
    const ClassRow* best = nullptr;
    for (const ClassRow& row : kClasses) {
        if (!number.starts_with(row.prefix)) continue;
        // Strictly longer wins, so a broad prefix such as "408" could be added anywhere in the
        // table without hiding "40817".
        if (best == nullptr || row.prefix.size() > best->prefix.size()) best = &row;
    }
    return best;
}

}  // namespace

std::optional<AccountClass> classify(std::string_view number) {
    // Past this check the number has at least 15 characters, which keeps both cuts below in range.
    if (!accepted_shape(number)) return std::nullopt;
    AccountClass out;
    out.head = std::string(number.substr(0, 5));
    out.kind = "счёт";
    if (const ClassRow* row = class_row(number)) {
        out.kind = std::string(row->kind);
        if (!row->holder.empty()) out.holder = std::string(row->holder);
    }
    out.currency = currency_by_code(number.substr(5, 3));
    return out;
}

std::optional<std::string> currency_by_code(std::string_view code) {
    if (code.size() != 3) return std::nullopt;
    for (const CurrencyRow& row : kCurrencies)
        if (row.code == code) return std::string(row.currency);
    return std::nullopt;
}

// The lookarounds consume nothing, so two numbers parted by one space both match, while a run of
// 21 digits gives no match at all rather than its first 20.
const regex::StaticPattern number_pattern{R"((?<![\dA-Z])(?:\d{20}|\d{5}RUR\d{7})(?![\dA-Z]))"};

}  // namespace korvelin::accounts
