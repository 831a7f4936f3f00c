#pragma once
// The application's configuration: constant data built into the program. Nothing of it
// is read from a file at run time.
#include <cstddef>
#include <span>
#include <string_view>

namespace korvelin::config {

// One interface file compiled into the program (see app/embed_ui_files.cmake).
struct EmbeddedFile {
    std::string_view path;  // the key: "/" and the path under the page's origin, "/index.html"
    std::string_view media_type;
    std::span<const unsigned char> bytes;
};

struct MainWindow {
    std::string_view label;  // "main": other windows and hooks find it by this
    std::string_view title;
    std::string_view page;   // the embedded page the window opens
    int width = 0;           // inner size at start, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};

struct UpdateFeed {
    std::string_view endpoint;    // the release manifest
    std::string_view public_key;  // base64 of a minisign public-key file (Ed25519)
};

struct AppConfig {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view description;
    std::string_view package_name;
    std::string_view licence;
    MainWindow main_window;
    // Sent as the Content-Security-Policy header with every interface file.
    std::string_view content_policy;
    // The origin the interface is served from; nothing outside it may load in the main window.
    std::string_view app_origin;
    UpdateFeed update;
    std::span<const EmbeddedFile> files;
};

const AppConfig& app();

// The embedded file under `path` ("/index.html"), or nullptr.
const EmbeddedFile* find_file(std::string_view path);

// Generated at build time from the interface build (ui/dist, or ui/placeholder before
// there is one).
std::span<const EmbeddedFile> embedded_files();

}  // namespace korvelin::config
