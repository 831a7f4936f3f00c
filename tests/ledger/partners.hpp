#pragma once
// The partner each operation of a pairing case should end with, by id (ids are the
// 1-based places of the case's operations).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace korvelin::testing {

inline std::vector<std::optional<std::int64_t>> expected_partners(std::size_t count,
                                                                  const std::vector<std::pair<int, int>>& pairs) {
    std::vector<std::optional<std::int64_t>> partner(count + 1);
    for (auto [a, b] : pairs) {
        partner[a] = b;
        partner[b] = a;
    }
    return partner;
}

}  // namespace korvelin::testing
