#pragma once
// The command router: every call of the page comes here by name. It never blocks the
// thread that delivers the page's messages: the command runs on the command pool.
#include <string>
#include <string_view>

#include "commands/app.hpp"
#include "shell/bridge.hpp"

namespace korvelin::main {

// Matches `name` exactly against the command names and starts that command's wrapper
// on the command pool (one that reads statement files on the reading queue), which answers `reply` once (a bank run from the bank queue when
// it ends); true then. False, with nothing
// started and `reply` untouched, when no command has that name: the caller refuses the
// call with "нет такой команды: {name}".
bool invoke_handler(const commands::App& app, std::string_view name, std::string args, shell::Reply reply);

// The router bound to `app`, as the window's bridge takes it.
shell::Router router_for(commands::App app);

}  // namespace korvelin::main
