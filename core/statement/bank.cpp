/*
 * Turns a bank id into the name to show, preferring the fixed table over a name that came with the
 * data.
 */
#include "statement/bank.hpp"

namespace korvelin::statement {

std::string bank_display_name(std::string_view bank) {
    const BankIdentity* row = find_bank_identity(bank);
    return std::string(row ? row->name : bank);
}

std::string bank_display_name(std::string_view bank, std::optional<std::string_view> named) {
    // With id "file", a name of spaces only is ignored and "file" is shown.
    if (!find_bank_identity(bank) && named && named->find_first_not_of(' ') != std::string_view::npos)
        return std::string(*named);
    return bank_display_name(bank);
}

}  // namespace korvelin::statement
