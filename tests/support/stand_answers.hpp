#pragma once
// The program started on a data folder as a user starts it after a crash: calls sent to
// the stand one at a time and each answer read, as the next start would meet the folder.
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvelin::testing {

// The stand started on `data`: the answer to each call (each call's "id" its own), a
// null json for a call it gave no answer to within the hang guard.
std::vector<nlohmann::json> stand_answers(const std::filesystem::path& stand, const std::filesystem::path& data,
                                          const std::vector<nlohmann::json>& calls);

}  // namespace korvelin::testing
