#pragma once
// A bank's web site on https://localhost with a throw-away certificate: a login form at
// /auth/login whose POST sets a lasting session cookie and sends the browser to the
// cabinet /mybank/, which without the cookie sends it back to the form. Any other page
// answers as a page outside the cabinet. Every request is logged.
#include <filesystem>
#include <string>
#include <vector>

#include "support/loopback_server.hpp"

namespace korvelin::testing {

class FakeBank {
public:
    // Writes its certificate and key into `dir`.
    explicit FakeBank(const std::filesystem::path& dir);

    // "https://localhost:<port>".
    std::string origin() const;
    // The certificate the site shows, as PEM text.
    const std::string& certificate_pem() const { return certificate_pem_; }
    // The session cookie, "name=value", as the login sets it.
    const std::string& session_cookie() const { return session_cookie_; }

    // Every request so far, in arrival order.
    std::vector<HttpHit> hits() const { return server_.hits(); }
    // Method and path of every request, "GET /mybank/".
    std::vector<std::string> requests() const;
    void clear_hits() { server_.clear_hits(); }

private:
    HttpReply answer(const HttpHit& hit) const;

    TlsFiles tls_;
    std::string certificate_pem_;
    std::string session_cookie_;
    LoopbackServer server_;
};

}  // namespace korvelin::testing
