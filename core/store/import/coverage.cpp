/*
 * Judges one day against stored periods; both functions take their spans through the same test,
 * inclusive at both ends, so coverage and latest start rest on the same statements.
 */
#include "store/import/coverage.hpp"

#include "statement/statement.hpp"

namespace korvelin::store::import {
namespace {

bool holds(const StoredSpan& s, Day d) { return !(d < s.period_from) && !(s.covered_to < d); }

}  // namespace

DayCoverage day_coverage(std::span<const StoredSpan> stored, Day d) {
    bool covered = false;
    for (const StoredSpan& s : stored) {
        if (!holds(s, d)) continue;
        // One full holder settles the day; a partial one is only noted, since a later span may be
        // full.
        if (statement::is_full_day(d, s.covered_to, s.created)) return DayCoverage::full;
        covered = true;
    }
    return covered ? DayCoverage::boundary : DayCoverage::uncovered;
}

std::optional<Day> latest_start(std::span<const StoredSpan> stored, Day d) {
    std::optional<Day> latest;
    for (const StoredSpan& s : stored) {
        if (holds(s, d) && (!latest || *latest < s.period_from)) latest = s.period_from;
    }
    return latest;
}

}  // namespace korvelin::store::import
