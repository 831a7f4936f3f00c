/*
 * Tells the current day and time, from the system clock unless a test has fixed a value. The three
 * readers look for a fixed day first, then a fixed instant, then ask the system, so a fixed day
 * wins when both are set. The fixed values live in one shared object, and its mutex is held only
 * while they are read or written.
 */
#include "base/clock.hpp"

#include <ctime>
#include <mutex>

namespace korvelin::clock {
namespace {

namespace ch = std::chrono;

// What a test fixed; guarded because tests may fix it while worker threads read it.
struct Fixed {
    std::mutex mutex;
    std::optional<Day> today;
    std::optional<ch::system_clock::time_point> now;
};

Fixed& fixed() {
    static Fixed f;
    return f;
}

std::tm local_tm(ch::system_clock::time_point tp) {
    const std::time_t t = ch::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

ch::system_clock::time_point real_or_fixed_now() {
    Fixed& f = fixed();
    std::lock_guard lock(f.mutex);
    if (f.now) return *f.now;
    return ch::system_clock::now();
}

}  // namespace

Day today() {
    {
        // The inner block drops the lock before real_or_fixed_now takes the same mutex; std::mutex
        // is not recursive, so holding it longer would deadlock.
        Fixed& f = fixed();
        std::lock_guard lock(f.mutex);
        if (f.today) return *f.today;
    }
    const std::tm tm = local_tm(real_or_fixed_now());
    // tm counts years from 1900 and months from 0: 5 March 2024 arrives as 124, 2, 5.
    return day::from_ymd(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
}

ch::system_clock::time_point now_utc() {
    {
        Fixed& f = fixed();
        std::lock_guard lock(f.mutex);
        if (f.today) return ch::sys_days{*f.today};
    }
    return real_or_fixed_now();
}

ch::local_seconds now_local() {
    {
        Fixed& f = fixed();
        std::lock_guard lock(f.mutex);
        if (f.today) return ch::local_days{*f.today};
    }
    const std::tm tm = local_tm(real_or_fixed_now());
    const Day d = day::from_ymd(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday));
    return ch::local_days{d} + ch::hours{tm.tm_hour} + ch::minutes{tm.tm_min} + ch::seconds{tm.tm_sec};
}

void set_today_for_tests(std::optional<Day> day) {
    Fixed& f = fixed();
    std::lock_guard lock(f.mutex);
    // An empty optional brings back the fixed instant or the system clock.
    f.today = day;
}

void set_now_for_tests(std::optional<ch::system_clock::time_point> now) {
    Fixed& f = fixed();
    std::lock_guard lock(f.mutex);
    f.now = now;
}

}  // namespace korvelin::clock
