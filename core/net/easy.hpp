#pragma once
// What the one-shot request and the session share: one libcurl easy handle set up
// for a request and run. Inside the net module only.
#include <curl/curl.h>

#include <cstdint>

#include "base/result.hpp"
#include "net/http.hpp"

namespace korvelin::net::easy {

void global_init_once();

// The text curl itself prints for a failed transfer: "curl: (7) Failed to connect …".
Error curl_error(CURLcode code, const char* detail);

// Sets every option of `request` on `h` (sending `headers`, which may be null) and
// runs the transfer, handing the body to `sink` as it arrives; gives the status.
Result<long> run_streaming(CURL* h, const Request& request, curl_slist* headers, const ChunkSink& sink);

// The same with the body kept in memory, up to `max_body_bytes` (see net::perform).
Result<Response> run(CURL* h, const Request& request, curl_slist* headers, std::uint64_t max_body_bytes);

}  // namespace korvelin::net::easy
