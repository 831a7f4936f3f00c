#pragma once
// How the stored side covers one day of an incoming statement.
#include <map>
#include <optional>
#include <span>

#include "base/day.hpp"

namespace korvelin::store::import {

enum class DayCoverage {
    boundary = 0,   // stored side covers the day, but only partially
    full = 1,       // stored side has the day as a full day
    uncovered = 2,  // nothing stored holds the day
};

// Period of a stored statement, as the comparison needs it.
struct StoredSpan {
    Day period_from;
    Day covered_to;
    std::optional<Day> created;
};

// `stored_full`: for each day with stored operations, whether that day is full in the
// statement those operations came from. `overlapping`: stored statements of the same
// contract that overlap the new one.
DayCoverage day_coverage(const std::map<Day, bool>& stored_full, std::span<const StoredSpan> overlapping, Day d);

}  // namespace korvelin::store::import
