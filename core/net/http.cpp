#include "net/http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace korvelin::net {
namespace {

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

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

// The text curl itself prints for a failed transfer.
Error curl_error(CURLcode code, const char* detail) {
    const char* message = (detail && *detail) ? detail : curl_easy_strerror(code);
    return fail("curl: (" + std::to_string(static_cast<int>(code)) + ") " + message);
}

// One transfer of `request`, its body handed to `sink` as it arrives; gives the status.
Result<long> transfer(const Request& request, const ChunkSink& sink) {
    global_init_once();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return curl_error(CURLE_FAILED_INIT, nullptr);
    CURL* h = easy.get();

    char error_buffer[CURL_ERROR_SIZE] = {};
    Streaming stream{.easy = h, .sink = &sink};
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const Header& header : request.headers) {
        std::string line = header.name + ": " + header.value;
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) return curl_error(CURLE_OUT_OF_MEMORY, nullptr);
        headers.release();
        headers.reset(grown);
    }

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
    if (headers) set(CURLOPT_HTTPHEADER, headers.get());
    if (request.method == Method::Post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.data());
    }
    set(CURLOPT_WRITEFUNCTION, &stream_body);
    set(CURLOPT_WRITEDATA, &stream);
    if (code != CURLE_OK) return curl_error(code, error_buffer);

    code = curl_easy_perform(h);
    if (code != CURLE_OK) return curl_error(code, error_buffer);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace

Result<Response> perform(const Request& request) {
    Response response;
    Result<long> status = transfer(request, [&response](std::string_view chunk, std::optional<std::uint64_t>) {
        response.body.append(chunk);
        return true;
    });
    if (!status) return std::move(status).take_error();
    response.status = *status;
    return response;
}

Result<long> stream_get(const Request& request, const ChunkSink& sink) {
    Request get = request;
    get.method = Method::Get;
    return transfer(get, sink);
}

std::string curl_user_agent() {
    global_init_once();
    return std::string("curl/") + curl_version_info(CURLVERSION_NOW)->version;
}

std::string query_escape(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace korvelin::net
