#pragma once
// Today fixed for the life of a test object, then released.
#include <optional>

#include "base/clock.hpp"
#include "base/day.hpp"

namespace korvelin::testing {

struct FixedToday {
    explicit FixedToday(Day day) { clock::set_today_for_tests(day); }
    ~FixedToday() { clock::set_today_for_tests(std::nullopt); }
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;
};

}  // namespace korvelin::testing
