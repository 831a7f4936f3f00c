#include "statement/bank.hpp"

namespace korvelin::statement {

std::string bank_display_name(std::string_view bank) {
    const BankIdentity* row = find_bank_identity(bank);
    return std::string(row ? row->name : bank);
}

}  // namespace korvelin::statement
