/*
 * Maps levels to names and back through one table, and derives a statement's last covered day and
 * its full days from the creation day and period end.
 */
#include "statement/statement.hpp"

namespace korvelin::statement {

namespace {
constexpr std::pair<Level, std::string_view> kLevelNames[] = {
    {Level::printed, "printed"}, {Level::balance, "balance"}, {Level::joined, "joined"}, {Level::typed, "typed"}, {Level::none, "none"}};
}  // namespace

std::string_view level_name(Level level) {
    for (const auto& [named, name] : kLevelNames)
        if (named == level) return name;
    return "none";
}

std::optional<Level> level_named(std::string_view name) {
    for (const auto& [level, named] : kLevelNames)
        if (named == name) return level;
    return std::nullopt;
}

Day covered_to(std::optional<Day> created, Day period_to) {
    if (created && *created < period_to) return *created;
    return period_to;
}

Day covered_to(const Statement& s) { return covered_to(s.created, s.period_to); }

bool is_full_day(Day d, Day covered_to, std::optional<Day> created) {
    // The second test decides the period's last day: with an end of 31 May and creation on 5 June,
    // 31 May is full only through it; with no creation day it is not full.
    return d < covered_to || (created && d < *created);
}

bool is_full_day(const Statement& s, Day d) { return is_full_day(d, covered_to(s), s.created); }

}  // namespace korvelin::statement
