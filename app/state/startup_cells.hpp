#pragma once
// What start-up leaves for later: the version that ran before this start and the error
// of a failed database preparation. Written during start-up, before any command runs;
// read by `about`.
#include <optional>
#include <string>

namespace korvelin::main {

// Keeps the version that ran before this start, or none when it was this same version.
void remember_previous_version(std::optional<std::string> version);
void set_startup_error(std::optional<std::string> error);

std::optional<std::string> previous_version();
std::optional<std::string> startup_error();

}  // namespace korvelin::main
