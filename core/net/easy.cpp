#include "net/easy.hpp"

#include <mutex>
#include <string>

#include "base/unicode.hpp"

namespace korvelin::net::easy {
namespace {

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

}  // namespace

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Error curl_error(CURLcode code, const char* detail) {
    const char* message = (detail && *detail) ? detail : curl_easy_strerror(code);
    // curl's error buffer may end in a line feed.
    return fail("curl: (" + std::to_string(static_cast<int>(code)) + ") " +
                std::string(unicode::trim(message)));
}

Result<Response> run(CURL* h, const Request& request, curl_slist* headers) {
    char error_buffer[CURL_ERROR_SIZE] = {};
    Response response;
    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.extra_ca_file.empty()) set(CURLOPT_CAINFO, request.extra_ca_file.c_str());
    set(CURLOPT_CONNECTTIMEOUT, request.connect_timeout_seconds);
    set(CURLOPT_TIMEOUT, request.total_timeout_seconds);
    set(CURLOPT_FAILONERROR, request.fail_on_http_error ? 1L : 0L);
    if (!request.user_agent.empty()) set(CURLOPT_USERAGENT, request.user_agent.c_str());
    if (headers) set(CURLOPT_HTTPHEADER, headers);
    if (request.method == Method::Post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.data());
    }
    set(CURLOPT_WRITEFUNCTION, &append_body);
    set(CURLOPT_WRITEDATA, &response.body);
    if (code == CURLE_OK) code = curl_easy_perform(h);
    Error failure = curl_error(code, error_buffer);
    // The handle may outlive this frame (a session): it must not keep the buffer.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) return failure;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace korvelin::net::easy
