#pragma once
// Statements of the second step's kinds built as bytes: a spreadsheet with a balance column
// (date cells, newest row first, a balance computed by a formula and cached) and OFX
// months of one account whose closings follow on. Names and numbers are made up.
#include <string>
#include <string_view>
#include <vector>

#include "bankfiles/profile.hpp"
#include "support/bank_file_bytes.hpp"
#include "support/ofx_builder.hpp"

namespace korvelin::testing {

inline constexpr std::string_view kSheetAccount = "40817810600000044444";
inline constexpr std::string_view kOfxAccount = "40817810700000055555";

// March 2024: opening 1 000.00, +1 500.00, −500.50, −300.00, closing 1 699.50, newest row
// first; `break_at` (1 to 3, 0 for none) gets a balance 1.00 off.
std::string chain_xlsx(int break_at = 0);
bankfiles::Profile chain_xlsx_profile();

// The OFX month `month` of 2024 (1 to 12) of kOfxAccount: two operations (−1 500.00 on the
// 5th, +`income` on the 10th), made the first day of the next month, its closing
// `opening` + the operations + `closing_off`.
OfxSpec ofx_month(int month, std::string_view opening, std::string_view income = "4000.00",
                  std::string_view closing_off = "0");
// The month as windows-1251 OFX 1.x bytes whose header names `charset`.
std::string ofx_month_bytes(const OfxSpec& spec);

// Hostile spreadsheets and OFX files, each with words its refusal holds: a sheet that
// inflates to 600 MB, 20,000 entries, a shared string's index past its table, a zip whose
// stated size lies, an entity bomb and an external entity in a part and in OFX 2.
struct HostileFile {
    std::string name;
    std::string bytes;
    std::string words;
};
std::vector<HostileFile> hostile_sheet_and_ofx_files();

}  // namespace korvelin::testing
