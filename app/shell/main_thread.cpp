#include "shell/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <thread>

#include "shell/run_guarded.hpp"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace korvelin::shell {

namespace {

// The process has one main thread, GTK's.
std::atomic<std::thread::id> main_thread_id;

using Task = std::function<void()>;

// GLib queues the task under its own lock, which ThreadSanitizer cannot see (GLib is not
// built with it): a checking build is told of the hand-over that the lock orders.
void handing_over([[maybe_unused]] Task* task) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(task);
#endif
}

void taking_over([[maybe_unused]] Task* task) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(task);
#endif
}

}  // namespace

void mark_main_thread() {
    if (on_main_thread()) return;
    main_thread_id = std::this_thread::get_id();
    // The main thread keeps the default context for good: g_main_context_invoke from
    // another thread then always queues instead of running the task right there.
    g_main_context_acquire(g_main_context_default());
}

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void run_on_main(Task task) {
    if (on_main_thread()) {
        run_guarded(task, "главный поток");
        return;
    }
    auto* queued = new Task(std::move(task));
    handing_over(queued);
    g_main_context_invoke_full(
        g_main_context_default(), G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            taking_over(static_cast<Task*>(data));
            run_guarded(*static_cast<Task*>(data), "главный поток");
            return G_SOURCE_REMOVE;
        },
        queued, [](gpointer data) { delete static_cast<Task*>(data); });
}

}  // namespace korvelin::shell
