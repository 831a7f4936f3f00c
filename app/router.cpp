#include "router.hpp"

#include <fmt/format.h>

#include "base/version.hpp"
#include "shell/bridge.hpp"

namespace korvelin::main {

Result<std::string> route_command(const std::string& command, const std::string&) {
    if (command == "about") return ::fmt::format(R"({{"version":"{}"}})", kVersion);
    return fail(shell::command_not_found(command));
}

}  // namespace korvelin::main
