#pragma once
// What the one-shot request and the session share: one libcurl easy handle set up
// for a request and run. Inside the net module only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "net/curl_library.hpp"
#include "net/http.hpp"

namespace korvelin::net::easy {

// The text curl itself prints for a failed transfer: "curl: (7) Failed to connect …";
// where the library could not be loaded, why not.
Error curl_error(CURLcode code, const char* detail);

// Sets every option of `request` on `h` (sending `headers`, which may be null) and
// runs the transfer, handing the body to `sink` as it arrives; gives the status.
Result<long> run_streaming(CURL* h, const Request& request, curl_slist* headers, const ChunkSink& sink);

// Keeps a piece of a body in `body` while the whole stays within `max_body_bytes`: one
// announced longer, or growing past it, sets `over_limit`, lets go of what was kept and
// gives false, which stops the transfer. Room for an announced length (up to 64 MiB) is
// taken at once: growing by doubling would hold the old and the new buffer together.
bool keep_within(std::string& body, bool& over_limit, std::string_view chunk, std::optional<std::uint64_t> announced,
                 std::uint64_t max_body_bytes);

// The same with the body kept in memory, up to `max_body_bytes` (see net::perform).
Result<Response> run(CURL* h, const Request& request, curl_slist* headers, std::uint64_t max_body_bytes);

}  // namespace korvelin::net::easy
