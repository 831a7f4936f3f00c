#pragma once
// The group an operation falls in once classified; none while unclassified.
#include <string_view>

namespace korvelin::ledger {

enum class OpGroup {
    none,        // ""
    income,      // "поступление"
    spending,    // "трата"
    outside,     // "вне итогов"
    unpaired,    // "без пары": own transfer whose second side is missing
    transfer,    // "перевод": own transfer paired with its second side
    conversion,  // "конвертация"
    internal,    // "внутри": to or from a deposit inside one account
};

std::string_view group_text(OpGroup group);

}  // namespace korvelin::ledger
