#pragma once
// A real HTTP(S) server on 127.0.0.1 for tests, answering every GET and POST through
// one handler and recording each request. A connection is kept open for as many
// requests as the client sends. The HTTP library stays inside the .cpp.
#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvelin::testing {

struct HttpHit {
    std::string method;
    std::string target;  // path and query exactly as sent
    std::string path;    // decoded path without the query
    std::string user_agent;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int client_port = 0;  // the client's side of the connection

    // The first header of that name (case-insensitive), or empty.
    std::string header(const std::string& name) const;
};

struct HttpReply {
    HttpReply() = default;
    HttpReply(int status_, std::string body_, std::string content_type_ = "text/plain")
        : status(status_), body(std::move(body_)), content_type(std::move(content_type_)) {}
    static HttpReply redirect(int status, std::string location);

    int status = 200;
    std::string body;
    std::string content_type = "text/plain";
    std::string location;  // sent as Location when not empty
    // Bytes of white space sent after `body`, made as they go out, in pieces and with or
    // without a length as below: an answer far larger than the test wants to hold.
    std::uint64_t filler = 0;
    // A body sent without Content-Length (chunked), so the client cannot know its size.
    bool announce_length = true;
    // Sent in pieces of this many bytes, each after a pause of `pace_ms` (0: at once).
    std::size_t piece = 64 * 1024;
    int pace_ms = 0;
    bool first_piece_at_once = false;  // the first piece without the pause
    // The connection is dropped once this many bytes of the body went out (the length
    // announced stays the whole body's): a transfer cut short.
    std::optional<std::size_t> cut_after = std::nullopt;
    std::vector<std::pair<std::string, std::string>> headers;  // sent as they are, in order
};

using HttpHandler = std::function<HttpReply(const HttpHit&)>;

struct TlsFiles {
    std::filesystem::path cert;  // PEM certificate (also the CA a client trusts)
    std::filesystem::path key;   // PEM private key
};

class LoopbackServer {
public:
    // Listens on a free port at once; with `tls`, speaks HTTPS with that certificate.
    explicit LoopbackServer(HttpHandler handler, std::optional<TlsFiles> tls = std::nullopt);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    std::string base_url() const;
    int port() const;
    // Every request so far, in arrival order.
    std::vector<HttpHit> hits() const;
    std::vector<std::string> targets() const;
    void clear_hits();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A fresh self-signed certificate for 127.0.0.1 and localhost (EC P-256, valid one
// day, usable as its own CA), written as `<name>.crt` and `<name>.key` under `dir`.
TlsFiles make_test_certificate(const std::filesystem::path& dir, const std::string& name);

}  // namespace korvelin::testing
