#include "support/fake_bank.hpp"

#include <fstream>
#include <sstream>

namespace korvelin::testing {
namespace {

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// As a bank's pages are: never kept, so every visit asks the site.
HttpReply html(const std::string& title, const std::string& body) {
    HttpReply reply(200, "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
                             "</title></head><body>" + body + "</body></html>",
                    "text/html; charset=utf-8");
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

}  // namespace

FakeBank::FakeBank(const std::filesystem::path& dir)
    : tls_(make_test_certificate(dir, "fake-bank")),
      certificate_pem_(file_text(tls_.cert)),
      session_cookie_("session=c2Vzc2lvbi1vZi10aGUtdGVzdA"),
      server_([this](const HttpHit& hit) { return answer(hit); }, tls_) {}

std::string FakeBank::origin() const { return "https://localhost:" + std::to_string(server_.port()); }

std::vector<std::string> FakeBank::requests() const {
    std::vector<std::string> out;
    for (const HttpHit& hit : hits()) out.push_back(hit.method + " " + hit.path);
    return out;
}

HttpReply FakeBank::answer(const HttpHit& hit) const {
    if (hit.path == "/auth/login") {
        if (hit.method == "POST") {
            HttpReply reply = HttpReply::redirect(303, "/mybank/");
            // Lasting, so that a later window enters without the form.
            reply.headers.emplace_back("Set-Cookie", session_cookie_ + "; Path=/; Max-Age=86400; Secure; HttpOnly");
            return reply;
        }
        return html("Вход", "<form method=\"post\" action=\"/auth/login\"><input name=\"login\" value=\"user\">"
                            "<button type=\"submit\">Войти</button></form>");
    }
    if (hit.path.starts_with("/mybank")) {
        if (hit.header("Cookie").find(session_cookie_) == std::string::npos) {
            HttpReply reply = HttpReply::redirect(302, "/auth/login");
            reply.headers.emplace_back("Cache-Control", "no-store");
            return reply;
        }
        return html("Личный кабинет", "<h1>Счета</h1>");
    }
    if (hit.path == "/favicon.ico") return HttpReply(404, "");
    return html("Банк", "<p>Страница вне кабинета</p>");
}

}  // namespace korvelin::testing
