#include "shell/pools.hpp"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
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

struct BankQueue {
    std::mutex mutex;
    std::condition_variable added;
    std::deque<std::function<void()>> tasks;
};

void serve(BankQueue& queue) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(queue.mutex);
            queue.added.wait(lock, [&] { return !queue.tasks.empty(); });
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        run_guarded(task, "очередь банка");
    }
}

// Made on first use with its thread, never destroyed, like the pools.
BankQueue& bank_queue() {
    static auto* queue = [] {
        auto* made = new BankQueue();
        std::thread([made] { serve(*made); }).detach();
        return made;
    }();
    return *queue;
}

void post_guarded(asio::thread_pool& pool, std::function<void()> task) {
    asio::post(pool, [task = std::move(task)] { run_guarded(task, "пул потоков"); });
}

}  // namespace

void post_command(std::function<void()> task) { post_guarded(command_pool(), std::move(task)); }

void post_blocking(std::function<void()> task) { post_guarded(blocking_pool(), std::move(task)); }

void post_bank_run(std::function<void()> task) {
    BankQueue& queue = bank_queue();
    std::lock_guard lock(queue.mutex);
    queue.tasks.push_back(std::move(task));
    queue.added.notify_one();
}

}  // namespace korvelin::shell
