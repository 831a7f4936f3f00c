/*
 * Gives each group its Russian name; `none` gives an empty text, and so does a value outside the
 * enumeration through the return after the switch.
 */
#include "ledger/op_group.hpp"

namespace korvelin::ledger {

std::string_view group_text(OpGroup group) {
    switch (group) {
        case OpGroup::none: return "";
        case OpGroup::income: return "поступление";
        case OpGroup::spending: return "трата";
        case OpGroup::outside: return "вне итогов";
        case OpGroup::unpaired: return "без пары";
        case OpGroup::transfer: return "перевод";
        case OpGroup::conversion: return "конвертация";
        case OpGroup::internal: return "внутри";
    }
    return "";
}

}  // namespace korvelin::ledger
