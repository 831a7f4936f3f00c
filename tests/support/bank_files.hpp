#pragma once
// Bank files of the layouts people bring, built as bytes in their banks' encodings: a VTB
// CSV with its block of totals above the rows, T-Bank's and Alfa's CSVs, a CSV with a
// balance column newest row first, and a 1C exchange file. Names and numbers are made up.
#include <string>
#include <vector>

#include "bankfiles/profile.hpp"
#include "base/day.hpp"
#include "support/bank_file_bytes.hpp"

namespace korvelin::testing {

inline constexpr std::string_view kVtbAccount = "40817810100000012345";
inline constexpr std::string_view kTbankAccount = "40817810900000054321";
inline constexpr std::string_view kAlfaAccount = "40817810200000077777";
inline constexpr std::string_view kChainAccount = "40817810300000088888";
inline constexpr std::string_view kExchangeAccount = "40702810400000099999";
inline constexpr std::string_view kExchangeSecondAccount = "40702810500000011111";

// A profile in its wire form (file_profile_save's).
bankfiles::Profile profile_from_json(std::string_view text);

// VTB, windows-1251, `;`: «Баланс на конец периода» 91 369,45, «Поступления» 82 604,01,
// «Списания» 1 234,56 above the rows (so the opening is 10 000,00); three «Исполнено»
// rows of February 2024 and one «В обработке». `income` replaces the printed income (a
// tampered copy).
std::string vtb_csv(std::string_view income = "82 604,01");
bankfiles::Profile vtb_profile();

// T-Bank, `;`, UTF-8 with a BOM (or windows-1251): «Статус» OK / FAILED, no balances, no
// account number (the profile names it). Four days of March 2024 from `first_day`, each
// day's rows set by the day alone: four OK rows (net −1 500,00), one FAILED.
std::string tbank_csv(FixtureEncoding encoding = FixtureEncoding::utf8_bom, int first_day = 1);
bankfiles::Profile tbank_profile(std::string name = "Т-Банк карта", std::string_view account = kTbankAccount);

// Alfa, `,`, UTF-8: an unsigned amount with «Списание» / «Пополнение», the account number in a column.
std::string alfa_csv();
bankfiles::Profile alfa_profile();

// A balance column, newest row first, windows-1251; `break_at` (a row, 0 for none) gets a wrong balance.
std::string chain_csv(int break_at = 0);
bankfiles::Profile chain_profile();

// A long CSV of a card with a balance column, oldest row first, UTF-8: `rows` rows of
// 300 a day from `first`, each «Покупка N» or «Пополнение N» of its own amount, the
// balance running from 1 000 000,00 before the first row. `long_profile` maps it to
// kLongAccount.
inline constexpr std::string_view kLongAccount = "40817810600000066666";
std::string long_csv(int rows, Day first);
bankfiles::Profile long_profile();

// 1C, windows-1251 (or cp866 for DOS): one account (or two), its opening 1 000.00, two
// documents (+5 000.00 in, −1 200.50 out), closing 4 799.50 unless given.
std::string exchange_file(bool two_accounts = false, std::string_view closing = "4799.50", bool dos = false);

}  // namespace korvelin::testing
