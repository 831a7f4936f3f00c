/*
 * Runs one-shot requests and offers two text helpers, for the user agent and for query values.
 * Each request gets a libcurl handle and header list of its own, which live for that one transfer
 * and are freed on every way out. `perform` passes them to `easy::run` to collect the body in
 * memory, `stream_get` to `easy::run_streaming` to hand it on piece by piece.
 */
#include "net/http.hpp"

#include <limits>
#include <memory>

#include "net/easy.hpp"

namespace korvelin::net {
namespace {

// The deleters reach the library through `loaded_curl()`, so what they guard is made only after
// `curl_library()` has succeeded.
struct EasyDeleter {
    void operator()(CURL* h) const { loaded_curl().easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { loaded_curl().slist_free_all(l); }
};

// Runs `transfer` on a fresh handle that carries the request's headers.
template <typename Transfer>
auto on_fresh_handle(const Request& request, Transfer transfer) -> decltype(transfer(nullptr, nullptr)) {
    KRV_TRY(const CurlLibrary* curl, curl_library());
    std::unique_ptr<CURL, EasyDeleter> handle(curl->easy_init());
    if (!handle) return easy::curl_error(CURLE_FAILED_INIT, nullptr);
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const Header& header : request.headers) {
        std::string line = header.name + ": " + header.value;
        curl_slist* grown = curl->slist_append(headers.get(), line.c_str());
        if (!grown) return easy::curl_error(CURLE_OUT_OF_MEMORY, nullptr);
        // The append gives the head of the list, the same pointer once the list has a node.
        // Letting go first keeps `reset` from freeing the list just grown; a failed append returns
        // above, with the old list still owned.
        headers.release();
        headers.reset(grown);
    }
    return transfer(handle.get(), headers.get());
}

}  // namespace

Result<Response> perform(const Request& request) {
    // The largest limit the type can hold, so in practice no body reaches it.
    return perform(request, std::numeric_limits<std::uint64_t>::max());
}

Result<Response> perform(const Request& request, std::uint64_t max_body_bytes) {
    return on_fresh_handle(request,
                           [&](CURL* h, curl_slist* headers) { return easy::run(h, request, headers, max_body_bytes); });
}

Result<long> stream_get(const Request& request, const ChunkSink& sink) {
    // The copy lets the method be forced to GET whatever the caller set; it outlives the transfer,
    // which ends before this returns.
    Request get = request;
    get.method = Method::Get;
    return on_fresh_handle(get, [&](CURL* h, curl_slist* headers) {
        return easy::run_streaming(h, get, headers, sink);
    });
}

std::string curl_user_agent() {
    Result<const CurlLibrary*> curl = curl_library();
    // Without the library no request goes out either, and its failure says why.
    if (!curl) return "curl";
    return std::string("curl/") + (*curl)->version_info(CURLVERSION_NOW)->version;
}

std::string query_escape(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Taken as unsigned, a byte above 0x7F still gives table indexes from 0 to 15: "é" in UTF-8 is
    // C3 A9 and becomes "%C3%A9", a space "%20".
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
