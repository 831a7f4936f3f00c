/*
 * Opens libcurl at run time, looks up the functions the module needs and initialises the library.
 * All of it happens once, on the first call of either public function, and the outcome is kept for
 * the process. curl_library() turns a kept failure into an error, while loaded_curl() returns the
 * table without looking at it, so a successful curl_library() has to come first.
 */
#include "net/curl_library.hpp"

#include <dlfcn.h>

#include <string>

#include "base/failure_words.hpp"

namespace korvelin::net {
namespace {

// The runtime name of the library the headers belong to (Debian's libcurl4).
constexpr const char* kSoname = "libcurl.so.4";

// With a failure set, some or all of the pointers may be null, so `failure` is what tells whether
// the table can be used.
struct Loaded {
    CurlLibrary library;
    std::string failure;  // empty once loaded
};

// The pointer type comes from the field passed in, and nothing checks that it fits the symbol
// named. Only the first missing name is kept for the message.
template <typename Function>
bool bind(void* handle, const char* name, Function& function, std::string& failure) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function && failure.empty()) failure = name;
    return function != nullptr;
}

Loaded load() {
    Loaded loaded;
    // Kept for the rest of the run: curl's own threads and handlers live in it.
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read straight after the failed dlopen, as a later dl call would replace the text; it may
        // be null, and then the library's name stands in.
        const char* detail = ::dlerror();
        loaded.failure = words::with_detail("сеть: библиотека libcurl не загружается", detail ? detail : kSoname);
        return loaded;
    }
    CurlLibrary& c = loaded.library;
    std::string missing;
    bind(handle, "curl_global_init", c.global_init, missing);
    bind(handle, "curl_easy_init", c.easy_init, missing);
    bind(handle, "curl_easy_cleanup", c.easy_cleanup, missing);
    bind(handle, "curl_easy_reset", c.easy_reset, missing);
    bind(handle, "curl_easy_setopt", c.easy_setopt, missing);
    bind(handle, "curl_easy_getinfo", c.easy_getinfo, missing);
    bind(handle, "curl_easy_perform", c.easy_perform, missing);
    bind(handle, "curl_easy_strerror", c.easy_strerror, missing);
    bind(handle, "curl_slist_append", c.slist_append, missing);
    bind(handle, "curl_slist_free_all", c.slist_free_all, missing);
    bind(handle, "curl_version_info", c.version_info, missing);
    bind(handle, "curl_url", c.url, missing);
    bind(handle, "curl_url_cleanup", c.url_cleanup, missing);
    bind(handle, "curl_url_set", c.url_set, missing);
    bind(handle, "curl_url_get", c.url_get, missing);
    bind(handle, "curl_url_strerror", c.url_strerror, missing);
    bind(handle, "curl_free", c.free, missing);
    if (!missing.empty()) {
        loaded.failure = words::with_detail("сеть: библиотека libcurl не подходит", "нет функции " + missing);
        return loaded;
    }
    // Runs only when every symbol was found, and before any handle can be made from the table.
    if (const CURLcode code = c.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        loaded.failure = words::with_detail("сеть: libcurl не запускается", c.easy_strerror(code));
    return loaded;
}

const Loaded& once() {
    // Callers that arrive together wait for a single load, and a failed one is not tried again.
    static const Loaded loaded = load();
    return loaded;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
    const Loaded& loaded = once();
    if (!loaded.failure.empty()) return fail(loaded.failure);
    // Points into the static, so it stays valid for the run and the caller does not free it.
    return &loaded.library;
}

const CurlLibrary& loaded_curl() { return once().library; }

}  // namespace korvelin::net
