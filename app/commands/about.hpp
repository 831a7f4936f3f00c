#pragma once
// `about`: the running version, the data folder, how the start went and the banks whose
// statements are read. Opens nothing and cannot fail.
#include <span>
#include <string>
#include <string_view>

#include "commands/app.hpp"
#include "records/about.hpp"

namespace korvelin::commands {

records::AboutInfo about(const App& app);

// `path` with the home folder at its start written "~"; unchanged when it does not
// start with the home folder as a whole component, or when `home` is empty.
std::string home_relative(std::string_view path, std::string_view home);

// The banks whose statements the program reads, in the order the interface shows.
std::span<const records::SupportedBank> supported_banks();

}  // namespace korvelin::commands
