#include "statement/statement.hpp"

namespace korvelin::statement {

Day covered_to(std::optional<Day> created, Day period_to) {
    if (created && *created < period_to) return *created;
    return period_to;
}

Day covered_to(const Statement& s) { return covered_to(s.created, s.period_to); }

bool is_full_day(Day d, Day covered_to, std::optional<Day> created) {
    return d < covered_to || (created && d < *created);
}

bool is_full_day(const Statement& s, Day d) { return is_full_day(d, covered_to(s), s.created); }

}  // namespace korvelin::statement
