/*
 * Keeps one table from label to GTK window and web view, and looks windows up there for the
 * operations the shell offers. Most operations hop to the main thread first, which is why the
 * table has no lock; adding a window, fetching a view and destroying all windows touch it directly
 * and must already be called there. Creation builds a context, a view and a window, then registers
 * them. Removal hangs on GTK's destroy signal, so the table follows however a window ends. Script
 * results come back later through a callback.
 */
#include "shell/web_windows.hpp"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <map>
#include <vector>

#include "shell/main_thread.hpp"
#include "shell/web_context.hpp"

namespace korvelin::shell {

namespace {

// Both pointers are borrowed: GTK owns the widgets, and an entry is good only until the window's
// destroy handler erases it.
struct Entry {
    GtkWidget* window;
    WebKitWebView* view;
};

// The process's windows, as GTK's are; touched on the main thread only.
std::map<std::string, Entry, std::less<>>& windows() {
    // Allocated once and never deleted, so a destroy signal arriving while the process exits still
    // finds a live table.
    static auto* table = new std::map<std::string, Entry, std::less<>>();
    return *table;
}

// The result points into the map, so it must not be kept past the main-thread call that looked it
// up.
const Entry* find(std::string_view label) {
    auto it = windows().find(label);
    return it == windows().end() ? nullptr : &it->second;
}

std::string not_open(std::string_view label) { return ::fmt::format("окно {} не открыто", label); }

// Runs `op` on the window with `label` on the main thread.
template <class Op>
Status with_window(std::string_view label, Op op) {
    return call_on_main([&]() -> Status {
        const Entry* entry = find(label);
        if (!entry) return fail(not_open(label));
        // Success means the window was found and the call was made; what `op` itself returns is
        // not looked at.
        op(*entry);
        return {};
    });
}

// Carries `done` through WebKit's untyped data pointer.
struct Evaluation {
    std::function<void(Result<std::string>)> done;
};

void evaluation_finished(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back ownership, so the callback is freed on the failure return as well as at the end.
    std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (!value) {
        std::string message = error ? error->message : "скрипт не выполнен";
        if (error) g_error_free(error);
        evaluation->done(fail(std::move(message)));
        return;
    }
    // Undefined has no JSON form, so it becomes a null pointer and then the text "null"; a script
    // of `1+1` yields "2".
    char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    std::string text = json ? json : "null";
    g_free(json);
    g_object_unref(value);
    evaluation->done(std::move(text));
}

// Accepts this one certificate for `host` despite its errors (a test's self-signed one).
Status trust_certificate(WebKitWebContext* context, const std::string& pem, const std::string& host) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), &error);
    if (!certificate) {
        std::string message = ::fmt::format("сертификат сайта не прочитан: {}", error ? error->message : "");
        if (error) g_error_free(error);
        return fail(std::move(message));
    }
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
    g_object_unref(certificate);
    return {};
}

}  // namespace

void add_window(std::string label, GtkWidget* window, WebKitWebView* view) {
    // The destroy handler needs a label of its own, since the next line moves the original away;
    // the closure deletes this copy when the signal is disconnected.
    auto* key = new std::string(label);
    windows()[std::move(label)] = Entry{window, view};
    g_signal_connect_data(
        window, "destroy",
        G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
            auto it = windows().find(*static_cast<std::string*>(data));
            // Comparing the widget keeps a late destroy of an older window from erasing a newer
            // one registered under the same label.
            if (it != windows().end() && it->second.window == widget) windows().erase(it);
        }),
        key, [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
}

void destroy_all_windows() {
    // Windows are copied out first because each destroy erases its entry, which would break a loop
    // over the map itself.
    std::vector<GtkWidget*> all;
    for (const auto& [label, entry] : windows()) all.push_back(entry.window);
    for (GtkWidget* window : all) gtk_widget_destroy(window);
}

Status create_web_window(const WebWindowSpec& spec) {
    return call_on_main([&]() -> Status {
        // The check and the registration share one main-thread call, so two workers asking for the
        // same label cannot both pass.
        if (find(spec.label)) return fail(::fmt::format("окно {} уже открыто", spec.label));
        KRV_TRY(WebKitWebContext * context, make_web_context(spec.data_dir, spec.writer));
        if (!spec.trusted_certificate.empty()) {
            if (Status trusted = trust_certificate(context, spec.trusted_certificate, spec.trusted_host); !trusted) {
                g_object_unref(context);
                return trusted;
            }
        }
        GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
        // The view holds its own reference to the context, which now lives as long as the view
        // needs it.
        g_object_unref(context);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
        gtk_container_add(GTK_CONTAINER(window), view);
        add_window(spec.label, window, WEBKIT_WEB_VIEW(view));
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), spec.url.c_str());
        gtk_widget_show_all(window);
        return {};
    });
}

bool window_exists(std::string_view label) {
    return call_on_main([&] { return find(label) != nullptr; });
}

Status show_window(std::string_view label) {
    return with_window(label, [](const Entry& entry) { gtk_widget_show(entry.window); });
}

Status unminimize_window(std::string_view label) {
    return with_window(label, [](const Entry& entry) { gtk_window_deiconify(GTK_WINDOW(entry.window)); });
}

Status hide_window(std::string_view label) {
    return with_window(label, [](const Entry& entry) { gtk_widget_hide(entry.window); });
}

Status focus_window(std::string_view label) {
    return with_window(label, [](const Entry& entry) { gtk_window_present(GTK_WINDOW(entry.window)); });
}

void destroy_window(std::string_view label) {
    call_on_main([&] {
        // The destroy handler erases the entry during this call, so `entry` must not be used after
        // it.
        if (const Entry* entry = find(label)) gtk_widget_destroy(entry->window);
    });
}

Result<std::string> window_url(std::string_view label) {
    return call_on_main([&]() -> Result<std::string> {
        const Entry* entry = find(label);
        if (!entry) return fail(not_open(label));
        const char* uri = webkit_web_view_get_uri(entry->view);
        if (!uri) return fail(::fmt::format("у окна {} нет адреса", label));
        return std::string(uri);
    });
}

WebKitWebView* window_view(std::string_view label) {
    const Entry* entry = find(label);
    return entry ? entry->view : nullptr;
}

Windows web_windows() {
    return Windows{.exists = window_exists,
                   .create = create_web_window,
                   .show = show_window,
                   .unminimize = unminimize_window,
                   .hide = hide_window,
                   .focus = focus_window,
                   .destroy = destroy_window,
                   .url = window_url,
                   .evaluate = evaluate_script};
}

Status evaluate_script(std::string_view label, std::string script, std::function<void(Result<std::string>)> done) {
    return with_window(label, [&](const Entry& entry) {
        // `evaluation_finished` frees this allocation. When the label is unknown nothing is
        // allocated and `done` is not called, so the caller learns of it from the returned status
        // alone.
        webkit_web_view_evaluate_javascript(entry.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, evaluation_finished, new Evaluation{std::move(done)});
    });
}

}  // namespace korvelin::shell
