#pragma once
// Who a bank is: the id its statements and accounts carry, and the names shown for it.
// How its statements are recognised and read is the parsers' catalogue.
#include <string>
#include <optional>
#include <string_view>

namespace korvelin::statement {

namespace bank_id {
inline constexpr std::string_view tbank = "t-bank";
inline constexpr std::string_view alfa = "alfa";
inline constexpr std::string_view domrf = "dom-rf";
inline constexpr std::string_view yandex = "yandex";
inline constexpr std::string_view ozon = "ozon";
inline constexpr std::string_view rshb = "rshb";
inline constexpr std::string_view cifra = "cifra";
inline constexpr std::string_view sber = "sber";
inline constexpr std::string_view freedom = "freedom";
// Statements built from the broker's operations.
inline constexpr std::string_view tinvest = "t-invest";
// Statements of any other bank read from its CSV or 1C files: the bank's name comes
// with the file and is kept as data.
inline constexpr std::string_view file = "file";
}  // namespace bank_id

struct BankIdentity {
    // Written into its statements by its parser and kept by the accounts; empty for a
    // bank only ever named in transfer texts.
    std::string_view id = {};
    std::string_view name = {};         // the display name
    std::string_view listed_name = {};  // the name in the list of supported banks, when it differs
};

inline constexpr BankIdentity kBankIdentities[] = {
    {.id = bank_id::tbank, .name = "Т-Банк"},
    {.id = bank_id::alfa, .name = "Альфа-Банк"},
    {.id = bank_id::domrf, .name = "ДОМ.РФ"},
    {.id = bank_id::yandex, .name = "Яндекс Банк"},
    {.id = bank_id::ozon, .name = "Озон Банк"},
    {.id = bank_id::rshb, .name = "РСХБ"},
    {.id = bank_id::cifra, .name = "Цифра банк"},
    {.id = bank_id::sber, .name = "Сбербанк"},
    {.id = bank_id::freedom, .name = "Freedom", .listed_name = "Freedom Bank KZ"},
    {.id = bank_id::tinvest, .name = "Т-Инвестиции"},
};

// The row of a bank id; none for an empty or unknown one.
constexpr const BankIdentity* find_bank_identity(std::string_view id) {
    if (id.empty()) return nullptr;
    for (const BankIdentity& bank : kBankIdentities)
        if (bank.id == id) return &bank;
    return nullptr;
}

// The row of a known bank id, for tables built at compile time; an unknown id gives an
// empty row, which such a table's own checks refuse. Found by value, not by address:
// GCC takes no address test for a constant under the undefined-behaviour sanitizer.
constexpr BankIdentity bank_identity(std::string_view id) {
    if (id.empty()) return {};
    for (const BankIdentity& bank : kBankIdentities)
        if (bank.id == id) return bank;
    return {};
}

// "Т-Банк" for "t-bank" ...; an unknown identifier comes back as it is.
std::string bank_display_name(std::string_view bank);
// The same, where a bank of no fixed row carries its name as data (`named`): that name,
// when it is given and not blank.
std::string bank_display_name(std::string_view bank, std::optional<std::string_view> named);

}  // namespace korvelin::statement
