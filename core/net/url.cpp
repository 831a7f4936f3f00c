#include "net/url.hpp"

#include <curl/curl.h>

#include <memory>

namespace korvelin::net {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

Result<std::string> part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    const CURLUcode code = curl_url_get(url, which, &text, 0);
    if (code != CURLUE_OK) return fail(curl_url_strerror(code));
    std::string value(text);
    curl_free(text);
    return value;
}

}  // namespace

Result<UrlParts> url_parts(std::string_view url) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle) return fail(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
    const std::string text(url);
    // Any scheme is read, so that "about:blank" or "file:" answers as such, not as an error.
    const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (code != CURLUE_OK) return fail(curl_url_strerror(code));
    UrlParts parts;
    KRV_TRY(parts.scheme, part(handle.get(), CURLUPART_SCHEME));
    KRV_TRY(parts.host, part(handle.get(), CURLUPART_HOST));
    KRV_TRY(parts.path, part(handle.get(), CURLUPART_PATH));
    return parts;
}

}  // namespace korvelin::net
