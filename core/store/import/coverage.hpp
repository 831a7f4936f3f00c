#pragma once
// How the stored statements cover one day of an incoming statement.
#include <optional>
#include <span>

#include "base/day.hpp"

namespace korvelin::store::import {

enum class DayCoverage {
    boundary = 0,   // stored statements hold the day, none of them in full
    full = 1,       // a stored statement holds the day in full
    uncovered = 2,  // no stored statement's period holds the day
};

// Period of a stored statement, as the comparison needs it.
struct StoredSpan {
    Day period_from;
    Day covered_to;
    std::optional<Day> created;
};

// Judged from the statements whose [period_from, covered_to] holds `d` alone: rows
// booked on `d` may come from a statement whose period ended before it, and that
// statement says nothing about the day.
DayCoverage day_coverage(std::span<const StoredSpan> stored, Day d);

// The latest `period_from` among the statements whose period holds `d`; none when no
// statement holds it. Each of them lists only what was made from its first day on.
std::optional<Day> latest_start(std::span<const StoredSpan> stored, Day d);

}  // namespace korvelin::store::import
