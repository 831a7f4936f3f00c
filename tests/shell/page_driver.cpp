/*
 * Lets a test on the main thread wait for things that only happen while the GLib main loop runs.
 * pump_until turns the default context until a condition holds or a timer fires, and the rest is
 * built on it. call_in_page starts an asynchronous script and pumps until its callback stores the
 * answer, while LoadWatch collects load signals that wait_finished pumps for.
 */
#include "page_driver.hpp"

#include <webkit2/webkit2.h>

#include <memory>

namespace korvelin::testing {

// Each turn of the loop blocks until some source is ready, so a condition changed by another
// thread is noticed only after an event or a g_main_context_wakeup. The timer ends the wait when
// nothing else does.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto timed_out = std::make_shared<bool>(false);
    auto* flag = new std::shared_ptr<bool>(timed_out);
    guint timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(timeout.count()),
        [](gpointer data) -> gboolean {
            **static_cast<std::shared_ptr<bool>*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        flag, [](gpointer data) { delete static_cast<std::shared_ptr<bool>*>(data); });
    while (!done() && !*timed_out) g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has already removed itself, and GLib complains about removing an unknown
    // source id.
    if (!*timed_out) g_source_remove(timer);
    return done();
}

namespace {

struct PageCall {
    bool finished = false;
    Result<std::string> result = fail("no answer");
};

}  // namespace

Result<std::string> call_in_page(WebKitWebView* view, const std::string& body, std::chrono::milliseconds timeout) {
    // Shared with the callback, which owns a copy of its own: an answer arriving after the timeout
    // still finds a live PageCall.
    auto call = std::make_shared<PageCall>();
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<PageCall>> owner(static_cast<std::shared_ptr<PageCall>*>(data));
            PageCall& call = **owner;
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value) {
                char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
                call.result = std::string(json ? json : "null");
                g_free(json);
                g_object_unref(value);
            } else {
                call.result = fail(error ? error->message : "the page call failed");
                if (error) g_error_free(error);
            }
            call.finished = true;
        },
        new std::shared_ptr<PageCall>(call));
    if (!pump_until([&] { return call->finished; }, timeout))
        return fail("the page did not answer within " + std::to_string(timeout.count()) + " ms: " + body);
    return call->result;
}

LoadWatch::LoadWatch(WebKitWebView* watched) : view(watched) {
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    changed_id = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
        auto* watch = static_cast<LoadWatch*>(data);
        if (event == WEBKIT_LOAD_STARTED) watch->started.push_back(webkit_web_view_get_uri(v) ? webkit_web_view_get_uri(v) : "");
        if (event == WEBKIT_LOAD_FINISHED) ++watch->finished;
    }), this);
    failed_id = g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) -> gboolean {
        static_cast<LoadWatch*>(data)->failure = std::string(uri ? uri : "") + ": " + (error ? error->message : "");
        return FALSE;
    }), this);
}

LoadWatch::~LoadWatch() {
    // The weak pointer nulls view when WebKit finalizes it, and the handlers are then gone too.
    if (!view) return;
    g_signal_handler_disconnect(view, changed_id);
    g_signal_handler_disconnect(view, failed_id);
    g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
}

bool LoadWatch::wait_finished(int count, std::chrono::milliseconds timeout) {
    // WebKit also reports a failed load as finished, so the count alone would not prove success. A
    // failure is kept, so later waits fail as well.
    return pump_until([&] { return finished >= count || !failure.empty(); }, timeout) && failure.empty() &&
           finished >= count;
}

}  // namespace korvelin::testing
