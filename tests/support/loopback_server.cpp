/*
 * Runs an httplib server on its own thread and passes each routed request to Impl::serve, which
 * records it, asks the test's handler for an HttpReply and turns that into a plain, piecewise or
 * cut response. The constructor returns only once the server is running, and the destructor stops
 * it and joins the thread. Server threads and the test share the list of hits, which is read and
 * written under one mutex. Replies sent in pieces are produced after serve has returned, so their
 * providers own what they send.
 */
#include "support/loopback_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace korvelin::testing {

// A header that is absent and one sent with an empty value both give an empty string.
std::string HttpHit::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return {};
}

// Only fills in the reply; the Location header itself is written when the reply is served.
HttpReply HttpReply::redirect(int status, std::string location) {
    HttpReply reply(status, "");
    reply.location = std::move(location);
    return reply;
}

namespace {

// `body` and then `filler` blanks, made piece by piece as they go out.
void send_filled(httplib::Response& res, HttpReply reply) {
    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    // The library calls the provider after this function has returned, so the body and the blanks
    // are held by shared pointers that the lambda copies.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    const std::size_t total = body->size() + static_cast<std::size_t>(reply.filler);
    // A piece of 0 would write nothing and never move the offset, so it counts as 1.
    const std::size_t piece = std::max<std::size_t>(reply.piece, 1);
    auto blanks = std::make_shared<std::string>(piece, ' ');
    // A write holds either body or blanks, never both, so the body's last piece may be short. With
    // a body of 10 bytes, a filler of 100 and pieces of 64, the writes are 10, 64 and 36 bytes.
    auto send_from = [body, blanks, total, piece](std::size_t offset, httplib::DataSink& sink) {
        const std::size_t length = std::min(piece, total - offset);
        if (offset >= body->size()) return sink.write(blanks->data(), length);
        return sink.write(body->data() + offset, std::min(length, body->size() - offset));
    };
    if (reply.announce_length) {
        res.set_content_provider(total, reply.content_type,
                                 [send_from](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     return send_from(offset, sink);
                                 });
        return;
    }
    // Without a length the library cannot tell where the body ends, so the provider has to call
    // done() once the offset reaches the total.
    res.set_chunked_content_provider(reply.content_type, [total, send_from](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= total) {
            sink.done();
            return true;
        }
        return send_from(offset, sink);
    });
}

}  // namespace

// Lives on the heap at a fixed address, which the route lambda and the listening thread keep as a
// raw pointer.
struct LoopbackServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool tls = false;
    HttpHandler handler;
    mutable std::mutex mutex;
    std::vector<HttpHit> hits;

    void serve(const httplib::Request& req, httplib::Response& res) {
        HttpHit hit;
        hit.method = req.method;
        hit.target = req.target;
        hit.path = req.path;
        hit.user_agent = req.get_header_value("User-Agent");
        for (const auto& [key, value] : req.headers) hit.headers.emplace_back(key, value);
        hit.body = req.body;
        hit.client_port = req.remote_port;
        {
            // The lock is released before the handler runs, so a handler may call hits() without a
            // deadlock and finds its own request there. Handlers can run on several server threads
            // at once, so state they share needs its own guard.
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        }
        HttpReply reply = handler(hit);
        // Filler takes over the whole reply: pace_ms, first_piece_at_once and cut_after are read
        // only in the code below.
        if (reply.filler > 0) return send_filled(res, std::move(reply));
        res.status = reply.status;
        if (!reply.location.empty()) res.set_header("Location", reply.location);
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);
        // With a known length, no pause and no cut, the library can send the body by itself; the
        // other cases need a provider.
        if (reply.announce_length && reply.pace_ms == 0 && !reply.cut_after) {
            res.set_content(reply.body, reply.content_type.c_str());
            return;
        }
        auto body = std::make_shared<std::string>(std::move(reply.body));
        const std::size_t piece = std::max<std::size_t>(reply.piece, 1);
        const int pace_ms = reply.pace_ms;
        const bool first_at_once = reply.first_piece_at_once;
        // Without a cut the limit is the body's size, which a complete transfer reaches without
        // asking for another piece.
        const std::size_t cut_after = reply.cut_after.value_or(body->size());
        auto send_from = [body, piece, pace_ms, first_at_once, cut_after](std::size_t offset, httplib::DataSink& sink) {
            // Returning false makes the library give up on the response and close the connection.
            // With a body of 1000 bytes, pieces of 128 and a cut after 300, the writes are 128,
            // 128 and 44 bytes, and the call at offset 300 fails.
            if (offset >= cut_after) return false;
            if (pace_ms > 0 && !(first_at_once && offset == 0))
                std::this_thread::sleep_for(std::chrono::milliseconds(pace_ms));
            const std::size_t length = std::min({piece, body->size() - offset, cut_after - offset});
            return sink.write(body->data() + offset, length);
        };
        if (reply.announce_length) {
            res.set_content_provider(body->size(), reply.content_type,
                                     [send_from](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         return send_from(offset, sink);
                                     });
        } else {
            res.set_chunked_content_provider(reply.content_type,
                                             [body, send_from](std::size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= body->size()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return send_from(offset, sink);
                                             });
        }
    }
};

LoopbackServer::LoopbackServer(HttpHandler handler, std::optional<TlsFiles> tls) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->tls = tls.has_value();
    if (tls) {
        impl_->server = std::make_unique<httplib::SSLServer>(tls->cert.c_str(), tls->key.c_str());
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    // Checked before binding, since a server whose certificate or key did not load cannot listen.
    if (!impl_->server->is_valid()) throw std::runtime_error("loopback server: certificate not usable");
    // The library closes a connection after five requests unless told otherwise.
    impl_->server->set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
    // An answer's head and body go out as two writes: held back for the client's delayed
    // acknowledgement, each request on a kept connection would wait 40 ms.
    impl_->server->set_tcp_nodelay(true);
    Impl* impl = impl_.get();
    auto route = [impl](const httplib::Request& req, httplib::Response& res) { impl->serve(req, res); };
    impl_->server->Get(".*", route);
    impl_->server->Post(".*", route);
    // Binding here and listening on the thread makes the port known before the constructor
    // returns.
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("loopback server: no free port");
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // stop() is lost on a server that is not yet running, so wait for it.
    while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// listen_after_bind returns only after stop(), so joining first would wait forever.
LoopbackServer::~LoopbackServer() {
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string LoopbackServer::base_url() const {
    return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

int LoopbackServer::port() const { return impl_->port; }

// Returns a copy made under the lock, so the caller can walk it while new requests come in.
std::vector<HttpHit> LoopbackServer::hits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->hits;
}

std::vector<std::string> LoopbackServer::targets() const {
    std::vector<std::string> out;
    for (const HttpHit& hit : hits()) out.push_back(hit.target);
    return out;
}

void LoopbackServer::clear_hits() {
    std::lock_guard lock(impl_->mutex);
    impl_->hits.clear();
}

}  // namespace korvelin::testing
