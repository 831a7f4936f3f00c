#pragma once
// A client that keeps one connection open from one request to the next (one libcurl
// easy handle), with fixed request headers that may hold a secret: the header lines
// live only in libcurl's list and are wiped when the session ends. A secret of a
// header never leaves the session: every body and error text it gives back has it
// replaced by "***", in any letter case.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "net/http.hpp"

namespace korvelin::net {

struct SessionState;

class Session {
public:
    Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SessionState* state() { return state_.get(); }
    const SessionState* state() const { return state_.get(); }

private:
    explicit Session(std::unique_ptr<SessionState> state);
    friend Result<Session> open_session();
    std::unique_ptr<SessionState> state_;
};

// Fails only when libcurl cannot make a handle.
Result<Session> open_session();

// Adds one header line, `prefix` then `secret` ("Authorization: Bearer ", token), sent
// with every request of the session. No copy of the line is left behind; `secret` is
// what the session hides in what it gives back.
Status add_header(Session& session, std::string_view prefix, std::string_view secret = {});

// An answer over the session, its body with the secrets hidden.
struct SessionResponse {
    long status = 0;
    std::string body;
    bool over_limit = false;  // the body passed the limit: the transfer stopped there, nothing kept
    bool carried_secret = false;  // the body held a secret, which `body` has hidden
};

// `text` with every secret of the session, in any letter case, replaced by "***": for
// what is decoded from a body (a JSON escape hides a secret from the body's own mask).
std::string hide_secrets(const Session& session, std::string text);
// Whether `text` holds a secret of the session, in any letter case.
bool carries_secret(const Session& session, std::string_view text);

// As `perform`, over the session's connection and with its headers; the request must
// not carry headers of its own. A body longer than `max_body_bytes` is not read on.
Result<SessionResponse> perform(Session& session, const Request& request, std::uint64_t max_body_bytes);

}  // namespace korvelin::net
