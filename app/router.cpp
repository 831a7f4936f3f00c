#include "router.hpp"

#include "shell/pools.hpp"

namespace korvelin::main {

bool invoke_handler(const commands::App& app, std::string_view name, std::string args, shell::Reply reply) {
    const commands::Command* command = commands::find_command(name);
    if (!command) return false;
    shell::post_command([command, app, args = std::move(args), reply = std::move(reply)] {
        commands::run_wrapper(*command, app, args, reply);
    });
    return true;
}

shell::Router router_for(commands::App app) {
    return [app = std::move(app)](const std::string& name, std::string args, shell::Reply reply) {
        return invoke_handler(app, name, std::move(args), std::move(reply));
    };
}

}  // namespace korvelin::main
