#include "shell/pools.hpp"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "shell/pdf_child.hpp"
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

// Tasks run in the order they came, by threads of the queue's own.
struct TaskQueue {
    std::mutex mutex;
    std::condition_variable added;
    std::deque<std::function<void()>> tasks;
    const char* what;
};

void serve(TaskQueue& queue) {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(queue.mutex);
            queue.added.wait(lock, [&] { return !queue.tasks.empty(); });
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        run_guarded(task, queue.what);
    }
}

// Made on first use with its threads, never destroyed, like the pools.
TaskQueue* started_queue(const char* what, unsigned threads) {
    auto* made = new TaskQueue();
    made->what = what;
    for (unsigned i = 0; i < threads; ++i) std::thread([made] { serve(*made); }).detach();
    return made;
}

TaskQueue& bank_queue() {
    static TaskQueue* queue = started_queue("очередь банка", 1);
    return *queue;
}

TaskQueue& reading_queue() {
    static TaskQueue* queue = started_queue("очередь чтения выписок", kReadingChildren);
    return *queue;
}

void add_task(TaskQueue& queue, std::function<void()> task) {
    std::lock_guard lock(queue.mutex);
    queue.tasks.push_back(std::move(task));
    queue.added.notify_one();
}

void post_guarded(asio::thread_pool& pool, std::function<void()> task) {
    asio::post(pool, [task = std::move(task)] { run_guarded(task, "пул потоков"); });
}

}  // namespace

void post_command(std::function<void()> task) { post_guarded(command_pool(), std::move(task)); }

void post_blocking(std::function<void()> task) { post_guarded(blocking_pool(), std::move(task)); }

void post_bank_run(std::function<void()> task) { add_task(bank_queue(), std::move(task)); }

void post_reading(std::function<void()> task) { add_task(reading_queue(), std::move(task)); }

}  // namespace korvelin::shell
