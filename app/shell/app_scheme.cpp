/*
 * Answers the page's requests for the program's own scheme from files embedded in the binary.
 * Registration hands WebKit one stateless callback, which checks the address, turns its path into
 * a table key and replies with the file or an empty 404. Both outcomes go through the same
 * responder, so a refusal carries the content policy too.
 */
#include "shell/app_scheme.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/config.hpp"

namespace korvelin::shell {

namespace {

// Once a response carries headers, WebKit takes its media type from them too.
SoupMessageHeaders* response_headers(const std::string& media_type) {
    // Not released here: the response takes ownership of these headers when they are set on it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const std::string policy(config::app().content_policy);
    soup_message_headers_append(headers, "Content-Type", media_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    return headers;
}

void respond(WebKitURISchemeRequest* request, unsigned status, std::string_view media_type,
             const unsigned char* data, std::size_t size) {
    // The stream reads the bytes in place, without a copy or a free function, so they must outlive
    // the reply. A null pointer with size 0 makes an empty body.
    GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    const std::string type(media_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, response_headers(type));
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Drops only this function's references; WebKit holds its own until the body is sent.
    g_object_unref(response);
    g_object_unref(stream);
}

// The table key of a request: its path under korvelin://app, "/" standing for the page.
std::string file_key(WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string key = path && *path ? path : "/";
    // With a page named "index.html", "/" becomes "/index.html"; other paths are looked up
    // unchanged.
    if (key == "/") key += config::app().main_window.page;
    return key;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // The key is made from the path alone, so without this check another host under the scheme
    // would get the same files.
    if (!uri || !std::string_view(uri).starts_with(config::app().app_origin)) {
        respond(request, 404, "text/plain; charset=utf-8", nullptr, 0);
        return;
    }
    if (const config::EmbeddedFile* file = config::find_file(file_key(request)))
        respond(request, 200, file->media_type, file->bytes.data(), file->bytes.size());
    else
        respond(request, 404, "text/plain; charset=utf-8", nullptr, 0);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, kAppScheme, serve, nullptr, nullptr);
    // Secure and CORS-enabled, so module scripts loaded in anonymous cross-origin mode and
    // the page's storage work as they would over https.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace korvelin::shell
