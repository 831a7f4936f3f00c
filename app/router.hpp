#pragma once
// The command router the bridge hands every call to. For now it knows `about` only.
#include <string>

#include "base/result.hpp"

namespace korvelin::main {

// A command's name and JSON arguments give its JSON result or the user's message.
Result<std::string> route_command(const std::string& command, const std::string& args);

}  // namespace korvelin::main
