/*
 * Solves for a yearly rate by bisection: day gaps become fractions of a 365-day year, and the sign
 * of the discounted sum at each midpoint picks the half to keep.
 */
#include "invest/xirr.hpp"

#include <algorithm>
#include <cmath>

namespace korvelin::invest {

namespace {

// -0.0 counts as negative; a NaN on either side never matches, so the bracket always
// narrows and the loop ends.
bool same_sign(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return false;
    return std::signbit(a) == std::signbit(b);
}

}  // namespace

std::optional<double> xirr(const std::vector<CashFlow>& flows) {
    if (flows.empty()) return std::nullopt;
    const bool paid = std::ranges::any_of(flows, [](const CashFlow& f) { return f.amount < 0.0; });
    const bool got = std::ranges::any_of(flows, [](const CashFlow& f) { return f.amount > 0.0; });
    if (!paid || !got) return std::nullopt;

    // The flows may come in any order: counting from the earliest day keeps the exponents at zero
    // or above.
    const Day first = std::ranges::min(flows, {}, &CashFlow::day).day;
    std::vector<double> years;
    years.reserve(flows.size());
    for (const auto& f : flows) years.push_back(static_cast<double>(day::days_between(first, f.day)) / 365.0);
    auto npv = [&](double rate) {
        double sum = 0.0;
        for (std::size_t i = 0; i < flows.size(); ++i) sum += flows[i].amount / std::pow(1.0 + rate, years[i]);
        return sum;
    };

    double lo = -0.99;
    double hi = 10.0;
    // Equal signs also turn away a range whose roots are crossed an even number of times.
    if (same_sign(npv(lo), npv(hi))) return std::nullopt;
    // The width of 10.99 halves below 1e-9 after 34 steps, well before the cap.
    for (int step = 0; step < 200 && hi - lo >= 1e-9; ++step) {
        const double mid = (lo + hi) * 0.5;
        if (same_sign(npv(mid), npv(lo))) lo = mid;
        else hi = mid;
    }
    return (lo + hi) * 0.5;
}

}  // namespace korvelin::invest
