#include "router.hpp"

#include <memory>

#include "shell/pools.hpp"
#include "state/app_state.hpp"

namespace korvelin::main {

bool invoke_handler(const commands::App& app, std::string_view name, std::string args, shell::Reply reply) {
    const commands::Command* command = commands::find_command(name);
    if (!command) return false;
    // Busy while the command's answer can still be given (a bank run's from its queue): a
    // write drops the book before it answers, so the idle check never takes its commit
    // for another program's.
    shell::Reply answer = [reply = std::move(reply), busy = std::make_shared<state::BusyHold>(app.state)](
                              Result<std::string> result) { reply(std::move(result)); };
    auto task = [command, app, args = std::move(args), answer = std::move(answer)]() mutable {
        commands::run_wrapper(*command, app, std::move(args), answer);
    };
    if (command->runs == commands::Runs::on_reading_queue)
        shell::post_reading(std::move(task));
    else
        shell::post_command(std::move(task));
    return true;
}

shell::Router router_for(commands::App app) {
    return [app = std::move(app)](const std::string& name, std::string args, shell::Reply reply) {
        return invoke_handler(app, name, std::move(args), std::move(reply));
    };
}

}  // namespace korvelin::main
