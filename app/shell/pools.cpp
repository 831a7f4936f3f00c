#include "shell/pools.hpp"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <thread>

#include "shell/run_guarded.hpp"

namespace korvelin::shell {

namespace {

// Made on first use and never destroyed: the process leaves with _exit, and no static
// destructor may join a worker that is still busy.
asio::thread_pool& command_pool() {
    static auto* pool =
        new asio::thread_pool(std::max(kMinCommandThreads, std::thread::hardware_concurrency()));
    return *pool;
}

asio::thread_pool& blocking_pool() {
    static auto* pool = new asio::thread_pool(kBlockingThreads);
    return *pool;
}

void post_guarded(asio::thread_pool& pool, std::function<void()> task) {
    asio::post(pool, [task = std::move(task)] { run_guarded(task, "пул потоков"); });
}

}  // namespace

void post_command(std::function<void()> task) { post_guarded(command_pool(), std::move(task)); }

void post_blocking(std::function<void()> task) { post_guarded(blocking_pool(), std::move(task)); }

}  // namespace korvelin::shell
