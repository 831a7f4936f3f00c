#pragma once
// The self-update of the installed program: the built-in feed and key, the program file
// as it was at start, and a restart into the new one with this start's arguments.
#include <memory>

#include "shell/updater.hpp"

namespace korvelin::main {

// None when the program cannot tell its own file (then nothing can be replaced).
std::shared_ptr<shell::Updater> program_updater(int argc, char** argv);

}  // namespace korvelin::main
