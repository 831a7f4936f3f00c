#include "net/session.hpp"

#include <string.h>

#include <string>
#include <vector>

#include "base/secret_text.hpp"
#include "net/easy.hpp"

namespace korvelin::net {

struct SessionState {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    // Where each secret lies inside the header lines: no copy of its own.
    std::vector<std::string_view> secrets;

    ~SessionState() {
        for (curl_slist* node = headers; node; node = node->next) explicit_bzero(node->data, strlen(node->data));
        curl_slist_free_all(headers);
        if (handle) curl_easy_cleanup(handle);
    }
};

namespace {

constexpr std::string_view kHidden = "***";

// A server may echo what it was sent; what comes back must not carry the secret.
std::string hidden(const SessionState& state, std::string text) {
    for (std::string_view secret : state.secrets) {
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kHidden.size()))
            text.replace(at, secret.size(), kHidden);
    }
    return text;
}

}  // namespace

Session::Session() = default;
Session::Session(std::unique_ptr<SessionState> state) : state_(std::move(state)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

Result<Session> open_session() {
    easy::global_init_once();
    auto state = std::make_unique<SessionState>();
    state->handle = curl_easy_init();
    if (!state->handle) return easy::curl_error(CURLE_FAILED_INIT, nullptr);
    return Session(std::move(state));
}

Status add_header(Session& session, std::string_view prefix, std::string_view secret) {
    SessionState* state = session.state();
    if (!state) return easy::curl_error(CURLE_FAILED_INIT, nullptr);
    std::string line;
    line.reserve(prefix.size() + secret.size());
    line += prefix;
    line += secret;
    curl_slist* grown = curl_slist_append(state->headers, line.c_str());
    wipe(line);
    if (!grown) return easy::curl_error(CURLE_OUT_OF_MEMORY, nullptr);
    state->headers = grown;
    if (!secret.empty()) {
        curl_slist* last = grown;
        while (last->next) last = last->next;
        state->secrets.emplace_back(last->data + prefix.size(), secret.size());
    }
    return {};
}

Result<SessionResponse> perform(Session& session, const Request& request, std::uint64_t max_body_bytes) {
    SessionState* state = session.state();
    if (!state) return easy::curl_error(CURLE_FAILED_INIT, nullptr);
    if (!request.headers.empty()) return fail("curl: заголовки запроса сессии задаются сессии");
    // Options of the last request are dropped; the open connection is kept.
    curl_easy_reset(state->handle);
    SessionResponse response;
    auto keep = [&](std::string_view chunk, std::optional<std::uint64_t> announced) {
        // An announced length past the limit stops the transfer before anything is kept.
        const bool too_long = (announced && *announced > max_body_bytes) ||
                              chunk.size() > max_body_bytes - response.body.size();
        if (too_long) {
            response.over_limit = true;
            std::string().swap(response.body);
            return false;
        }
        response.body.append(chunk);
        return true;
    };
    Result<long> status = easy::run_streaming(state->handle, request, state->headers, keep);
    if (response.over_limit) return response;
    if (!status) return fail(hidden(*state, std::move(status).take_error().message));
    response.status = *status;
    response.body = hidden(*state, std::move(response.body));
    return response;
}

}  // namespace korvelin::net
