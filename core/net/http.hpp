#pragma once
// The one HTTP(S) client of the process, over libcurl. TLS is always verified.
// A failure is curl's own wording, "curl: (22) The requested URL returned error: 404",
// or, where the request asks for it, its kind in Russian alone (curl's detail is English);
// nothing about a request but its address ever reaches a message or a log.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace korvelin::net {

enum class Method { Get, Post };

// How a failed transfer is worded: "curl: (18) transfer closed …" or "соединение оборвалось"
// (base/failure_words.hpp).
enum class FailureWording { Curl, Russian };

struct Header {
    std::string name;
    std::string value;  // may be a secret: kept in memory only
};

struct Request {
    Method method = Method::Get;
    std::string url;  // http or https
    std::vector<Header> headers;
    std::string body;        // sent with Post
    std::string user_agent;  // empty: no User-Agent header
    long connect_timeout_seconds = 5;
    long total_timeout_seconds = 30;
    bool fail_on_http_error = true;  // a status of 400 or more is a failure (curl's --fail)
    // A PEM file of certificates trusted besides the system's (tests' own CA).
    std::string extra_ca_file;
    bool https_only = false;  // refuse any address but https
    // Redirects followed, each checked against `https_only`. With none a 3xx answer is
    // given as it came; with some, a 3xx that cannot or may no longer be followed fails
    // with "адрес перенаправлен на {address}", and no 3xx body reaches the caller.
    int max_redirects = 0;
    FailureWording wording = FailureWording::Curl;
    // A transfer that received fewer than `slowest_bytes_per_second` × `slow_for_seconds`
    // bytes in the last `slow_for_seconds` fails as a timeout ("сервер не ответил
    // вовремя"), looked at from that long after it started: a mean, which bursts now and
    // then do not lift. 0 for either: no such limit.
    long slowest_bytes_per_second = 0;
    long slow_for_seconds = 0;
};

struct Response {
    long status = 0;
    std::string body;  // raw bytes as received
    bool over_limit = false;  // the body passed the limit: the transfer stopped there, nothing kept
};

Result<Response> perform(const Request& request);

// The same, reading no more than `max_body_bytes` of the body: one announced longer, or
// growing past it, stops the transfer there and gives `over_limit` with no body.
Result<Response> perform(const Request& request, std::uint64_t max_body_bytes);

// One piece of a body as it arrives, with the length the server announced (none when it
// announced none). Returning false stops the transfer.
using ChunkSink = std::function<bool(std::string_view chunk, std::optional<std::uint64_t> announced)>;

// A GET whose body goes to `sink` piece by piece instead of into memory; gives the
// status. A transfer the sink stopped fails with curl's "(23)" text ("приём остановлен"
// in Russian wording).
Result<long> stream_get(const Request& request, const ChunkSink& sink);

// "curl/<libcurl version>", what the curl program sends when told nothing.
std::string curl_user_agent();

// Percent-encodes everything but the unreserved characters (A-Z a-z 0-9 - . _ ~),
// for a value placed in a query.
std::string query_escape(std::string_view value);

}  // namespace korvelin::net
