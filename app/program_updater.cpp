#include "program_updater.hpp"

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "shell/config.hpp"

namespace korvelin::main {

std::shared_ptr<shell::Updater> program_updater(int argc, char** argv) {
    // Read now: once the file is replaced, the link names the old one as deleted.
    char exe[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return nullptr;
    const std::filesystem::path program(std::string(exe, static_cast<std::size_t>(length)));
    std::vector<std::string> arguments(argv, argv + argc);
    // An installation killed mid-write left its temporary file; nothing else will.
    shell::remove_install_leftovers(program.parent_path());

    auto updater = std::make_shared<shell::Updater>();
    updater->settings = shell::UpdaterSettings{
        .feed_url = std::string(config::app().update.endpoint),
        .public_key = std::string(config::app().update.public_key),
        .running_version = kVersion,
        .extra_ca_file = {},
        .target = program,
        .restart = [program, arguments] { return shell::restart_program(program, arguments); },
    };
    return updater;
}

}  // namespace korvelin::main
