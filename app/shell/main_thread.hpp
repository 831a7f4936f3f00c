#pragma once
// Only the main thread touches GTK and WebKit; other threads hand their work to it.
#include <functional>
#include <future>
#include <type_traits>

namespace korvelin::shell {

// Called once by the shell at start, on the thread that will run the event loop.
void mark_main_thread();
bool on_main_thread();

// Runs `task` on the main thread: inline when already there, else queued to the event loop.
void run_on_main(std::function<void()> task);

// Runs `task` on the main thread and waits for its value. From a worker this blocks until
// the event loop has run it, so the loop must be running.
template <class F>
auto call_on_main(F task) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (on_main_thread()) return task();
    std::promise<R> done;
    std::future<R> value = done.get_future();
    run_on_main([&task, &done] {
        if constexpr (std::is_void_v<R>) {
            task();
            done.set_value();
        } else {
            done.set_value(task());
        }
    });
    return value.get();
}

}  // namespace korvelin::shell
