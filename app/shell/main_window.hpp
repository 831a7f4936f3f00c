#pragma once
// The shell's start and its main window: one GTK window with one web view on the
// embedded interface (korvelin://app/index.html). Main thread only.
#include <filesystem>
#include <functional>

#include "base/result.hpp"
#include "base/writer.hpp"
#include "shell/bridge.hpp"

typedef struct _WebKitWebView WebKitWebView;

namespace korvelin::shell {

struct StartOptions {
    // The data folder; the main window's browsing data lives under its webview/main.
    std::filesystem::path data_dir;
    // Makes and narrows the window's data folder.
    files::Writer writer;
    Router router;
    // Run once when the event loop is ready.
    std::function<void()> on_ready;
    // Run when the main window is asked to close; the window closes afterwards anyway.
    std::function<void()> on_close_request;
};

// Opens the display and shows the main window. Fails with the reason when there is no
// display or the window's data folder cannot be made. Call from the thread that will
// run the event loop.
Status start(StartOptions options);

// Runs the event loop until the main window is gone.
void run();

// Destroys every window of the shell; start may be called again afterwards.
void stop();

// The main window's web view while it exists, else nullptr.
WebKitWebView* main_web_view();

}  // namespace korvelin::shell
