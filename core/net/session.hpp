#pragma once
// A client that keeps one connection open from one request to the next (one libcurl
// easy handle), with fixed request headers that may hold a secret: the header lines
// live only in libcurl's list and are wiped when the session ends.
#include <initializer_list>
#include <memory>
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

private:
    explicit Session(std::unique_ptr<SessionState> state);
    friend Result<Session> open_session();
    std::unique_ptr<SessionState> state_;
};

// Fails only when libcurl cannot make a handle.
Result<Session> open_session();

// Adds one header line, the concatenation of `pieces` ("Authorization: Bearer ", token),
// sent with every request of the session. No copy of the line is left behind.
Status add_header(Session& session, std::initializer_list<std::string_view> pieces);

// As `perform`, over the session's connection and with its headers; the request must
// not carry headers of its own.
Result<Response> perform(Session& session, const Request& request);

}  // namespace korvelin::net
