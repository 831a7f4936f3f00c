#include "state/startup_cells.hpp"

#include <mutex>
#include <utility>

#include "base/version.hpp"

namespace korvelin::main {
namespace {

// The process's: a program starts once a process, and `about` tells what its start left.
// Set once at start-up and only read afterwards; the lock costs nothing and keeps the
// cells sound should a test start up twice in one process.
struct StartupCells {
    std::mutex mutex;
    std::optional<std::string> previous_version;
    std::optional<std::string> startup_error;
};

StartupCells& cells() {
    static auto* cells = new StartupCells();
    return *cells;
}

}  // namespace

void remember_previous_version(std::optional<std::string> version) {
    if (version && *version == kVersion) version.reset();
    std::lock_guard lock(cells().mutex);
    cells().previous_version = std::move(version);
}

void set_startup_error(std::optional<std::string> error) {
    std::lock_guard lock(cells().mutex);
    cells().startup_error = std::move(error);
}

std::optional<std::string> previous_version() {
    std::lock_guard lock(cells().mutex);
    return cells().previous_version;
}

std::optional<std::string> startup_error() {
    std::lock_guard lock(cells().mutex);
    return cells().startup_error;
}

}  // namespace korvelin::main
