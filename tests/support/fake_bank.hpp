#pragma once
// A bank's web site on https://localhost with a throw-away certificate: a login form at
// /auth/login whose POST sets a lasting session cookie and sends the browser to the
// cabinet /mybank/, which without the cookie sends it back to the form. Any other page
// answers as a page outside the cabinet. Every request is logged.
//
// Logged in, the cabinet page loads the account list (at once or after a delay), and the
// document interface orders, previews and serves one statement PDF per agreement
// number. Scenarios: statuses answered before the normal answer, per request name.
//
// Pages that save files by themselves: /files/ links to /files/linked with a `download`
// name; /files/attached is sent as an attachment.
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_server.hpp"

namespace korvelin::testing {

class FakeBank {
public:
    static constexpr std::string_view kLinkedName = "statement.pdf.sh";
    static constexpr std::string_view kLinkedBytes = "#!/bin/sh\necho linked-by-the-bank-page\n";
    static constexpr std::string_view kAttachedName = "attached.pdf.sh";
    static constexpr std::string_view kAttachedBytes = "#!/bin/sh\necho attached-by-the-bank-page\n";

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

    // The statement served for an agreement number.
    void set_statement(const std::string& number, std::string pdf);
    // The next requests of that name ("generate-document") answer these statuses first.
    void answer_first(const std::string& name, std::vector<int> statuses);
    // The body of the account list, and how long the cabinet waits before loading it
    // (by default it loads none).
    void set_account_list(std::string body);
    void set_list_delay_ms(int delay);

    // Requests to the document interface and the account list, in arrival order.
    std::vector<HttpHit> api_hits() const;
    // The decoded `docParameters` of every order: name, value; in their order.
    std::vector<std::vector<std::pair<std::string, std::string>>> orders() const;

    struct Api {
        std::mutex mutex;
        std::map<std::string, std::string> statements;  // number -> PDF
        std::vector<std::string> ordered;                // number of each order, by extension index
        std::map<std::string, std::deque<int>> first_statuses;
        std::string account_list = R"({"resultCode":"OK","payload":[]})";
        int list_delay_ms = -1;  // the cabinet loads no list
    };

private:
    HttpReply answer(const HttpHit& hit) const;
    HttpReply api_answer(const HttpHit& hit) const;

    TlsFiles tls_;
    std::string certificate_pem_;
    std::string session_cookie_;
    std::shared_ptr<Api> api_ = std::make_shared<Api>();
    LoopbackServer server_;
};

}  // namespace korvelin::testing
