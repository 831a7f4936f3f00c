#pragma once
// The program started on a data folder as a user starts it after a crash: calls sent to
// the stand one at a time and each answer read, as the next start would meet the folder.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/running_program.hpp"

namespace korvelin::testing {

// One call sent to a running stand: its whole answer (events and other calls' answers
// passed over), a null json when none came within `guard`.
nlohmann::json stand_call(RunningProgram& stand, int id, const std::string& cmd, const nlohmann::json& args,
                          std::chrono::milliseconds guard);

// The stand started on `data`: the answer to each call (each call's "id" its own), a
// null json for a call it gave no answer to within the hang guard.
std::vector<nlohmann::json> stand_answers(const std::filesystem::path& stand, const std::filesystem::path& data,
                                          const std::vector<nlohmann::json>& calls);

}  // namespace korvelin::testing
