/*
 * Gives each bank window state the word it has in JSON.
 */
#include "records/bank_entry.hpp"

namespace korvelin::records {

std::string_view json_name(BankWindowState state) {
    switch (state) {
        case BankWindowState::Closed: return "closed";
        case BankWindowState::Login: return "login";
        case BankWindowState::Ready: return "ready";
    }
    // Reached only by a value outside the enum.
    return "closed";
}

}  // namespace korvelin::records
