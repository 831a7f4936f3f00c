#pragma once
// libcurl, loaded on the first transfer or address read rather than with the program: most
// runs never reach the network, and curl brings its TLS, directory and compression libraries
// with it, which cost a fresh program more to load than reading a month of a large book.
// Inside the net module only.
#include <curl/curl.h>

#include "base/result.hpp"

namespace korvelin::net {

// The functions of libcurl this module calls.
struct CurlLibrary {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL* handle) = nullptr;
    void (*easy_reset)(CURL* handle) = nullptr;
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* handle) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
    curl_slist* (*slist_append)(curl_slist* list, const char* line) = nullptr;
    void (*slist_free_all)(curl_slist* list) = nullptr;
    curl_version_info_data* (*version_info)(CURLversion stamp) = nullptr;
    CURLU* (*url)() = nullptr;
    void (*url_cleanup)(CURLU* url) = nullptr;
    CURLUcode (*url_set)(CURLU* url, CURLUPart part, const char* text, unsigned int flags) = nullptr;
    CURLUcode (*url_get)(const CURLU* url, CURLUPart part, char** text, unsigned int flags) = nullptr;
    const char* (*url_strerror)(CURLUcode code) = nullptr;
    void (*free)(void* text) = nullptr;
};

// The library, loaded and initialised once a run; the first failure to load it is kept and
// given to every later call.
Result<const CurlLibrary*> curl_library();

// The library as loaded: only for code that holds a handle or list it made.
const CurlLibrary& loaded_curl();

}  // namespace korvelin::net
