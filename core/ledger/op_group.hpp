#pragma once
// The group an operation falls in once classified; none while unclassified.
#include <string_view>

#include "base/enum_values.hpp"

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
inline constexpr OpGroup kOpGroups[] = {OpGroup::none,     OpGroup::income,   OpGroup::spending,   OpGroup::outside,
                                        OpGroup::unpaired, OpGroup::transfer, OpGroup::conversion, OpGroup::internal};
static_assert(enum_values::lists_every_value(kOpGroups), "kOpGroups lists every OpGroup in order");

std::string_view group_text(OpGroup group);

}  // namespace korvelin::ledger
