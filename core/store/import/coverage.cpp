#include "store/import/coverage.hpp"

#include "store/import/statement.hpp"

namespace korvelin::store::import {

DayCoverage day_coverage(const std::map<Day, bool>& stored_full, std::span<const StoredSpan> overlapping, Day d) {
    if (const auto it = stored_full.find(d); it != stored_full.end()) {
        return it->second ? DayCoverage::full : DayCoverage::boundary;
    }
    bool covered = false;
    for (const StoredSpan& s : overlapping) {
        if (d < s.period_from || s.covered_to < d) continue;
        if (is_full_day(d, s.covered_to, s.created)) return DayCoverage::full;
        covered = true;
    }
    return covered ? DayCoverage::boundary : DayCoverage::uncovered;
}

}  // namespace korvelin::store::import
