#pragma once
// The worker pools. Commands never run on the main thread, so the window never waits.
#include <functional>

namespace korvelin::shell {

// Imports, broker syncs and bank fetches hold a command worker for long, hence at least 8.
inline constexpr unsigned kMinCommandThreads = 8;
inline constexpr unsigned kBlockingThreads = 4;

// Runs `task` on the command pool. A task that throws is reported on standard error and
// ends nothing else.
void post_command(std::function<void()> task);

// Runs `task` on the blocking pool: work that waits on a bank window (page scripts,
// polls), kept apart so it never starves the commands.
void post_blocking(std::function<void()> task);

}  // namespace korvelin::shell
