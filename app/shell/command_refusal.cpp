// The refusal of an unknown command: the window's bridge and the test stand word it alike.
#include <fmt/format.h>

#include "shell/bridge.hpp"

namespace korvelin::shell {

std::string command_not_found(std::string_view command) { return ::fmt::format("нет такой команды: {}", command); }

}  // namespace korvelin::shell
