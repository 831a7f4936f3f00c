#include "shell/config.hpp"

#include "base/version.hpp"

namespace korvelin::config {

namespace {

// No script-src: scripts follow default-src, so only the program's own files run.
// connect-src 'none': the page reaches no address at all; every request of the
// interface goes through the command bridge, which is not a network connection.
constexpr std::string_view kContentPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; connect-src 'none'";

// Release packages are installed only when their signature verifies with this key.
constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMTNEMzg4NkU2MzE1MTdERQpSV1RlRnhWamJv"
    "alRFd21iSCt6SzlwZkVQVVdaSzM5YlY5SDMrUVE5MHdQUnRiNU9CYjg4akVzTAo=";

}  // namespace

const AppConfig& app() {
    static const AppConfig config{
        .product_name = kProductName,
        .version = kVersion,
        .identifier = kIdentifier,
        .description = kDescription,
        .package_name = kPackageName,
        .licence = kLicence,
        .main_window =
            {
                .label = "main",
                .title = kProductName,
                .page = "index.html",
                .width = 1200,
                .height = 760,
                .min_width = 980,
                .min_height = 620,
            },
        .content_policy = kContentPolicy,
        .app_origin = "korvelin://app/",
        .update =
            {
                .endpoint = "https://download.korvelin.ru/korvelin/latest.json",
                .public_key = kUpdatePublicKey,
            },
        .files = embedded_files(),
    };
    return config;
}

const EmbeddedFile* find_file(std::string_view path) {
    for (const EmbeddedFile& file : app().files)
        if (file.path == path) return &file;
    return nullptr;
}

}  // namespace korvelin::config
