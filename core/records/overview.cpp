/*
 * Gives each WarningKind its text in JSON.
 */
#include "records/overview.hpp"

namespace korvelin::records {

std::string_view json_name(WarningKind kind) {
    switch (kind) {
        case WarningKind::NoBalance: return "no_balance";
        case WarningKind::LabelConflict: return "label_conflict";
        case WarningKind::NoRate: return "no_rate";
        case WarningKind::Snapshot: return "snapshot";
        case WarningKind::Gap: return "gap";
        case WarningKind::Stale: return "stale";
        case WarningKind::Unmatched: return "unmatched";
        case WarningKind::Proposals: return "proposals";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about a kind that has no case.
    return "no_balance";
}

}  // namespace korvelin::records
