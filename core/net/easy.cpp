#include "net/easy.hpp"

#include <mutex>
#include <string>

#include "base/unicode.hpp"

namespace korvelin::net::easy {
namespace {

struct Streaming {
    CURL* easy = nullptr;
    const ChunkSink* sink = nullptr;
};

std::size_t stream_body(char* data, std::size_t size, std::size_t count, void* out) {
    auto* streaming = static_cast<Streaming*>(out);
    curl_off_t length = -1;
    std::optional<std::uint64_t> announced;
    if (curl_easy_getinfo(streaming->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        announced = static_cast<std::uint64_t>(length);
    // Anything short of the whole piece makes curl stop with CURLE_WRITE_ERROR.
    return (*streaming->sink)(std::string_view(data, size * count), announced) ? size * count : 0;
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

Result<long> run_streaming(CURL* h, const Request& request, curl_slist* headers, const ChunkSink& sink) {
    char error_buffer[CURL_ERROR_SIZE] = {};
    Streaming stream{.easy = h, .sink = &sink};
    CURLcode code = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, request.https_only ? "https" : "http,https");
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
    set(CURLOPT_WRITEFUNCTION, &stream_body);
    set(CURLOPT_WRITEDATA, &stream);
    if (code == CURLE_OK) code = curl_easy_perform(h);
    Error failure = curl_error(code, error_buffer);
    // The handle may outlive this frame (a session): it must not keep the buffer.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) return failure;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

Result<Response> run(CURL* h, const Request& request, curl_slist* headers) {
    Response response;
    Result<long> status = run_streaming(h, request, headers, [&response](std::string_view chunk, auto) {
        response.body.append(chunk);
        return true;
    });
    if (!status) return std::move(status).take_error();
    response.status = *status;
    return response;
}

}  // namespace korvelin::net::easy
