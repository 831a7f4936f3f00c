#pragma once
// The worker pools. Commands never run on the main thread, so the window never waits.
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace korvelin::shell {

// Imports and broker syncs hold a command worker for long, hence at least 8.
inline constexpr unsigned kMinCommandThreads = 8;
inline constexpr unsigned kBlockingThreads = 4;

// Runs `task` on the command pool. A task that throws is reported on standard error and
// ends nothing else.
void post_command(std::function<void()> task);

// Runs `task` on the blocking pool: work that waits on files or the store, kept apart
// so it never starves the commands.
void post_blocking(std::function<void()> task);

// Hands `task` to the bank queue: a thread of its own that runs one task at a time, in
// the order they came. A run in the bank window waits there, never on a worker, however
// long the runs before it take.
void post_bank_run(std::function<void()> task);

// Hands `task` to the reading queue: threads of their own, as many as reading children may
// run at once, for the commands that read statement files. A read waiting for a reading
// child waits there, never on a worker of the command pool.
void post_reading(std::function<void()> task);

// Runs `task` on the blocking pool and waits for its answer. A task that throws answers
// "внутренняя ошибка: {what}", as a command body does.
template <class T>
Result<T> wait_blocking(std::function<Result<T>()> task) {
    auto done = std::make_shared<std::promise<Result<T>>>();
    std::future<Result<T>> answer = done->get_future();
    post_blocking([task = std::move(task), done] {
        try {
            done->set_value(task());
        } catch (const std::exception& e) {
            done->set_value(fail("внутренняя ошибка: " + std::string(e.what())));
        } catch (...) {
            done->set_value(fail("внутренняя ошибка: неизвестное исключение"));
        }
    });
    return answer.get();
}

}  // namespace korvelin::shell
