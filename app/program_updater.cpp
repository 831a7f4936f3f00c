/*
 * Finds the running executable, clears what an interrupted installation left beside it, and builds
 * the updater that can replace and restart it. The command-line entry point resolves the path and
 * passes it on with the default package database folder; the second function does the rest for
 * whatever path it is given.
 */
#include "program_updater.hpp"

#include <unistd.h>

#include <climits>
#include <utility>

#include "base/version.hpp"
#include "shell/config.hpp"

namespace korvelin::main {

std::shared_ptr<shell::Updater> program_updater(int argc, char** argv) {
    // Read now: once the file is replaced, the link names the old one as deleted.
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so the path below is built from the returned length. A
    // failure or an empty result gives no updater.
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return nullptr;
    const std::filesystem::path program(std::string(exe, static_cast<std::size_t>(length)));
    return updater_of_program(program, std::vector<std::string>(argv, argv + argc),
                              shell::UpdaterSettings{}.package_admindir);
}

std::shared_ptr<shell::Updater> updater_of_program(const std::filesystem::path& program,
                                                   std::vector<std::string> arguments,
                                                   const std::filesystem::path& admindir) {
    // An installation killed mid-write left its temporary file; nothing else will.
    if (!shell::owned_by_package(program, admindir)) shell::remove_install_leftovers(program.parent_path());

    auto updater = std::make_shared<shell::Updater>();
    // The restart closure keeps its own copies of the path and arguments, so it stays valid after
    // this function returns.
    updater->settings = shell::UpdaterSettings{
        .feed_url = std::string(config::app().update.endpoint),
        .public_key = std::string(config::app().update.public_key),
        .running_version = kVersion,
        .extra_ca_file = {},
        .target = program,
        .restart = [program, arguments = std::move(arguments)] { return shell::restart_program(program, arguments); },
    };
    updater->settings.package_admindir = admindir;
    return updater;
}

}  // namespace korvelin::main
