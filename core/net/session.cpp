#include "net/session.hpp"

#include <string.h>

#include <string>

#include "base/secret_text.hpp"
#include "net/easy.hpp"

namespace korvelin::net {

struct SessionState {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;

    ~SessionState() {
        for (curl_slist* node = headers; node; node = node->next) explicit_bzero(node->data, strlen(node->data));
        curl_slist_free_all(headers);
        if (handle) curl_easy_cleanup(handle);
    }
};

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

Status add_header(Session& session, std::initializer_list<std::string_view> pieces) {
    SessionState* state = session.state();
    if (!state) return easy::curl_error(CURLE_FAILED_INIT, nullptr);
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string line;
    line.reserve(size);
    for (std::string_view piece : pieces) line += piece;
    curl_slist* grown = curl_slist_append(state->headers, line.c_str());
    wipe(line);
    if (!grown) return easy::curl_error(CURLE_OUT_OF_MEMORY, nullptr);
    state->headers = grown;
    return {};
}

Result<Response> perform(Session& session, const Request& request) {
    SessionState* state = session.state();
    if (!state) return easy::curl_error(CURLE_FAILED_INIT, nullptr);
    if (!request.headers.empty()) return fail("curl: заголовки запроса сессии задаются сессии");
    // Options of the last request are dropped; the open connection is kept.
    curl_easy_reset(state->handle);
    return easy::run(state->handle, request, state->headers);
}

}  // namespace korvelin::net
