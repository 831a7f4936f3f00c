#include "invest/ledger.hpp"

namespace korvelin::invest::ledger {

// Tested top to bottom on the whole type, case-sensitive; the first match wins.
std::optional<std::string_view> money_class(std::string_view kind) {
    if (kind.starts_with("INPUT") || kind == "INP_MULTI") return "in";
    if (kind.starts_with("OUTPUT") || kind == "OUT_MULTI") return "out";
    if (kind == "COUPON") return "coupon";
    if (kind == "DIV_EXT" || kind == "DIVIDEND" || kind == "DIVIDEND_TRANSFER") return "dividend";
    if (kind.find("TAX") != std::string_view::npos) return "tax";
    if (kind.find("FEE") != std::string_view::npos || kind.find("COMMISSION") != std::string_view::npos) return "fee";
    return std::nullopt;
}

}  // namespace korvelin::invest::ledger
