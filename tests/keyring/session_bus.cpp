/*
 * Runs a private dbus-daemon for as long as the object lives. The constructor writes the service
 * files and a bus configuration into the temporary folder, forks the daemon and reads its address
 * back through a pipe. The destructor stops it and waits, before the folder is removed with the
 * members.
 */
#include "keyring/session_bus.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace korvelin::testing {

SessionBus::SessionBus(const std::vector<std::pair<std::string, std::string>>& services) {
    const std::filesystem::path service_dir = dir_.path() / "services";
    std::filesystem::create_directory(service_dir);
    for (const auto& [name, command] : services)
        std::ofstream(service_dir / (name + ".service")) << "[D-BUS Service]\nName=" << name << "\nExec=" << command
                                                         << "\n";
    const std::filesystem::path config = dir_.path() / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:tmpdir="
                          << dir_.path().string() << "</listen><servicedir>" << service_dir.string()
                          << "</servicedir><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    int fds[2];
    // Leaves pid_ at -1 and the address empty.
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        // Not the test's own output: a reader of it would wait for the daemon.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string config_arg = "--config-file=" + config.string();
        const std::string print_arg = "--print-address=" + std::to_string(fds[1]);
        // With --nofork the daemon keeps the forked pid, which the destructor signals.
        execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", config_arg.c_str(), print_arg.c_str(),
               static_cast<char*>(nullptr));
        // Reached only if exec failed; _exit skips the exit handlers copied from the test process.
        _exit(127);
    }
    // With this end still open here, a daemon that died early would never give the read below its
    // end of file.
    close(fds[1]);
    char buffer[512];
    ssize_t got = 0;
    while (address_.find('\n') == std::string::npos && (got = read(fds[0], buffer, sizeof buffer)) > 0)
        address_.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) address_.pop_back();
}

SessionBus::~SessionBus() {
    // kill with -1 would signal every process it may reach.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace korvelin::testing
