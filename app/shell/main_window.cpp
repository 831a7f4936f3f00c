/*
 * Opens the program's one window, holds its web view to the embedded interface and ends the event
 * loop when the window goes. `start()` readies GTK, builds the view with its bridge and refusals,
 * puts it in a window, fills the shared state and loads the page. The signal handlers, `run()` and
 * `main_web_view()` work from that state, so `run()` has something to wait for only after
 * `start()` has succeeded. The destroy handler empties the state, after which `start()` can open a
 * window again.
 */
#include "shell/main_window.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/config.hpp"
#include "shell/app_scheme.hpp"
#include "shell/main_thread.hpp"
#include "shell/web_context.hpp"
#include "shell/web_windows.hpp"
#include "shell/window_icon.hpp"

namespace korvelin::shell {

namespace {

struct MainWindow {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // The start's hooks (StartOptions).
    std::function<void()> on_ready;
    std::function<void()> on_close_request;
};

// The process's one main window, as GTK's are; main thread only.
MainWindow& main_window() {
    // Never deleted, so a signal that arrives while the process exits still finds the state.
    static auto* state = new MainWindow();
    return *state;
}

bool is_app_address(const char* uri) {
    // The origin ends in a slash, so an address whose host merely begins with the same letters
    // does not match; a missing address counts as outside.
    return uri && std::string_view(uri).starts_with(config::app().app_origin);
}

// The main window shows our own files and nothing else: no outside page, no new window,
// no download, no permission.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            if (is_app_address(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))))
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            // TRUE tells WebKit that the decision was made here; FALSE would pass it on to the
            // default handling.
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // A type the view cannot show would become a download.
            if (webkit_response_policy_decision_is_mime_type_supported(response))
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        default:
            webkit_policy_decision_ignore(decision);
            return TRUE;
    }
}

gboolean deny_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean close_requested(GtkWidget*, GdkEvent*, gpointer) {
    if (const auto& hook = main_window().on_close_request) hook();
    // FALSE lets GTK go on to destroy the window, which brings main_window_destroyed; TRUE would
    // keep it open.
    return FALSE;
}

void main_window_destroyed(GtkWidget* widget, gpointer) {
    MainWindow& state = main_window();
    if (state.window != widget) return;
    // Emptied before the loop is told to quit, so whatever runs after it gets no dead view from
    // main_web_view().
    state.window = nullptr;
    state.view = nullptr;
    // The window can go between start() and run(), when there is no loop to quit; run() then finds
    // no window and returns at once.
    if (gtk_main_level() > 0) gtk_main_quit();
}

WebKitWebView* make_main_view(WebKitWebContext* context, Router router) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, nullptr));
    g_object_unref(settings);
    // The bridge goes in before start() loads the page, so its user script is there for the first
    // document.
    install_bridge(content, view, std::move(router));
    g_object_unref(content);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(deny_permission), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(refuse_new_window), nullptr);
    // The view leaves with its floating reference, which gtk_container_add() in start() takes
    // over.
    return view;
}

}  // namespace

Status start(StartOptions options) {
    if (main_window().window) return fail("окно уже открыто");
    // Numbers are written and read the C way whatever the user's locale.
    gtk_disable_setlocale();
    // One name everywhere: the X11 class (both its parts) and the Wayland app id are the
    // identifier, which the desktop entry's StartupWMClass names. The class is set once
    // the display is open: opening it makes the class the program name capitalised.
    const std::string identifier(config::app().identifier);
    g_set_prgname(identifier.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return fail("нет дисплея (DISPLAY или WAYLAND_DISPLAY)");
    gdk_set_program_class(identifier.c_str());
    mark_main_thread();
    set_default_window_icon();

    // The shared state is still empty here, so a data folder that cannot be made leaves start()
    // free to be called again.
    KRV_TRY(WebKitWebContext * context, make_web_context(options.data_dir / "webview" / "main", options.writer));
    register_app_scheme(context);
    WebKitWebView* view = make_main_view(context, options.router);
    g_object_unref(context);

    const config::MainWindow& spec = config::app().main_window;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const std::string title(spec.title);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
    GdkGeometry limits{};
    limits.min_width = spec.min_width;
    limits.min_height = spec.min_height;
    // Only the minimum is flagged, so GTK ignores the zeroed rest: the window opens at 1200 by 760
    // and shrinks to 980 by 620 at the least.
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(close_requested), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(main_window_destroyed), nullptr);

    MainWindow& state = main_window();
    state.window = window;
    state.view = view;
    state.on_ready = std::move(options.on_ready);
    state.on_close_request = std::move(options.on_close_request);
    add_window(std::string(spec.label), window, view);

    const std::string page = std::string(config::app().app_origin) + std::string(spec.page);
    webkit_web_view_load_uri(view, page.c_str());
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));

    if (state.on_ready) {
        // Runs once the loop of run() has no event, resize or redraw of higher priority waiting.
        // The hook is read from the state then, not copied here.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer) -> gboolean {
                if (const auto& hook = main_window().on_ready) hook();
                return G_SOURCE_REMOVE;
            },
            nullptr, nullptr);
    }
    return {};
}

void run() {
    if (main_window().window) gtk_main();
}

void stop() { destroy_all_windows(); }

WebKitWebView* main_web_view() { return main_window().view; }

}  // namespace korvelin::shell
