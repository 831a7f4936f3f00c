#pragma once
// The self-update of the installed program: the built-in feed and key, the program file
// as it was at start, and a restart into the new one with this start's arguments.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/updater.hpp"

namespace korvelin::main {

// None when the program cannot tell its own file (then nothing can be replaced).
std::shared_ptr<shell::Updater> program_updater(int argc, char** argv);

// The updater of the program file `program` (its real path), restarted with `arguments`,
// with the package manager's database at `admindir`. What a killed installation left
// beside the program is removed first, unless a package owns the program: then its folder
// is the package manager's.
std::shared_ptr<shell::Updater> updater_of_program(const std::filesystem::path& program,
                                                   std::vector<std::string> arguments,
                                                   const std::filesystem::path& admindir);

}  // namespace korvelin::main
