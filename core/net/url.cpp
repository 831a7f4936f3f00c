/*
 * Splits an address into scheme, host and path with libcurl's own URL parser, so the parts are
 * read as that parser sees them. `url_parts` loads the address into a parser handle and asks
 * `part` for each piece; the first failure ends the call with the parser's text for its code.
 */
#include "net/url.hpp"

#include <memory>

#include "net/curl_library.hpp"

namespace korvelin::net {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { loaded_curl().url_cleanup(url); }
};

Result<std::string> part(const CurlLibrary& curl, CURLU* url, CURLUPart which) {
    char* text = nullptr;
    // libcurl allocates the text it gives out, so it is copied and then released with the
    // library's own `free`.
    const CURLUcode code = curl.url_get(url, which, &text, 0);
    if (code != CURLUE_OK) return fail(curl.url_strerror(code));
    std::string value(text);
    curl.free(text);
    return value;
}

}  // namespace

Result<UrlParts> url_parts(std::string_view url) {
    KRV_TRY(const CurlLibrary* curl, curl_library());
    std::unique_ptr<CURLU, UrlDeleter> handle(curl->url());
    if (!handle) return fail(curl->url_strerror(CURLUE_OUT_OF_MEMORY));
    // The parser wants a null-terminated string, which a `string_view` does not promise.
    const std::string text(url);
    // Any scheme is read, so that "about:blank" or "file:" answers as such, not as an error.
    const CURLUcode code = curl->url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (code != CURLUE_OK) return fail(curl->url_strerror(code));
    UrlParts parts;
    KRV_TRY(parts.scheme, part(*curl, handle.get(), CURLUPART_SCHEME));
    KRV_TRY(parts.host, part(*curl, handle.get(), CURLUPART_HOST));
    KRV_TRY(parts.path, part(*curl, handle.get(), CURLUPART_PATH));
    return parts;
}

}  // namespace korvelin::net
