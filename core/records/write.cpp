/*
 * Works out the order in which a map's keys are written, as positions into the given list.
 */
#include "records/write.hpp"

#include <algorithm>
#include <numeric>

#include "base/unicode.hpp"

namespace korvelin::records::write_detail {

std::vector<std::size_t> written_key_order(const std::vector<std::string_view>& keys) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    const bool all_valid = std::all_of(keys.begin(), keys.end(), [](std::string_view k) { return unicode::is_valid_utf8(k); });
    // Valid keys are written unchanged, so a sorted list needs no copies.
    if (all_valid && std::is_sorted(keys.begin(), keys.end())) return order;
    std::vector<std::string> written;
    written.reserve(keys.size());
    for (std::string_view k : keys) written.push_back(unicode::sanitize_utf8(k));
    // Different invalid keys can turn into the same text; a stable sort keeps those in incoming
    // order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return written[a] < written[b]; });
    return order;
}

}  // namespace korvelin::records::write_detail
