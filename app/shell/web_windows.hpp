#pragma once
// Window operations by label, for the bank connector and the main window ("main").
// Every operation may be called from any thread: it runs on the main thread, and a call
// from a worker waits for it (the event loop must be running).
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace korvelin::shell {

struct WebWindowSpec {
    std::string label;
    std::string url;    // the page it opens
    std::string title;
    int width = 0;      // inner size, logical pixels
    int height = 0;
    // Its own web context keeps cookies, storage and cache here (made with mode 0700);
    // no app scheme and no bridge: the page can never call commands.
    std::filesystem::path data_dir;
};

// Creates and shows a web window; fails when one with the label exists.
Status create_web_window(const WebWindowSpec& spec);

bool window_exists(std::string_view label);
Status show_window(std::string_view label);
Status unminimize_window(std::string_view label);
Status hide_window(std::string_view label);
Status focus_window(std::string_view label);
// Destroys the window when there is one.
void destroy_window(std::string_view label);

// The address the window's page is on.
Result<std::string> window_url(std::string_view label);

// Evaluates `script` in the window's page; `done` gets the JSON text of its value
// ("null" for undefined) or WebKit's error text, on the main thread. Fails at once when
// the window does not exist.
Status evaluate_script(std::string_view label, std::string script,
                       std::function<void(Result<std::string>)> done);

// The shell's own bookkeeping: a window joins the table under its label and leaves it
// when destroyed.
void add_window(std::string label, GtkWidget* window, WebKitWebView* view);
void destroy_all_windows();

}  // namespace korvelin::shell
