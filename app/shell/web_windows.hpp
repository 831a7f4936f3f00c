#pragma once
// Window operations by label, for the bank connector and the main window ("main").
// Every operation may be called from any thread: it runs on the main thread, and a call
// from a worker waits for it (the event loop must be running).
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/writer.hpp"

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
    // Pages are refused on any certificate error. A test's own certificate (PEM) may be
    // accepted for one host; the program never sets this.
    std::string trusted_certificate = {};
    std::string trusted_host = {};
    // Makes and narrows the data folder.
    files::Writer writer;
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

// The web view of a window, else nullptr. Main thread only.
WebKitWebView* window_view(std::string_view label);

// The window operations above as one record of callables, so that code driving windows
// from any thread can be handed other windows. The default record is a program without
// windows (the test stand): none exists and none can be made.
struct Windows {
    std::function<bool(std::string_view label)> exists = [](std::string_view) { return false; };
    std::function<Status(const WebWindowSpec& spec)> create = [](const WebWindowSpec&) -> Status {
        return fail("на стенде окон нет");
    };
    std::function<Status(std::string_view label)> show = no_window;
    std::function<Status(std::string_view label)> unminimize = no_window;
    std::function<Status(std::string_view label)> hide = no_window;
    std::function<Status(std::string_view label)> focus = no_window;
    std::function<void(std::string_view label)> destroy = [](std::string_view) {};
    std::function<Result<std::string>(std::string_view label)> url = [](std::string_view) -> Result<std::string> {
        return fail("на стенде окон нет");
    };
    std::function<Status(std::string_view label, std::string script,
                         std::function<void(Result<std::string>)> done)>
        evaluate = [](std::string_view, std::string, std::function<void(Result<std::string>)>) -> Status {
        return fail("на стенде окон нет");
    };

    static Status no_window(std::string_view) { return fail("на стенде окон нет"); }
};

// The shell's own windows.
Windows web_windows();

// The shell's own bookkeeping: a window joins the table under its label and leaves it
// when destroyed.
void add_window(std::string label, GtkWidget* window, WebKitWebView* view);
void destroy_all_windows();

}  // namespace korvelin::shell
