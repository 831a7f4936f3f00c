/*
 * Plays a bank's web site from a single handler that runs over TLS and routes by path: the login
 * form, the cabinet, pages that save files, and an API part handed on to a second method. Fetching
 * a statement takes three requests in order: an order yields an extension id, the preview turns
 * that into a document id, and the file request turns that into the PDF. What ties them together
 * is the order's index in a shared list. The setters and the handler share that state under one
 * mutex, so a test may change the scenario while a browser is connected. The accessors for past
 * requests read the server's log instead.
 */
#include "support/fake_bank.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace korvelin::testing {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an exception.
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

constexpr std::string_view kDocuments = "/api/supreme/cx-evolution-api/v3/documents/";
constexpr std::string_view kAccountList = "/api/common/v1/accounts_light_ib";

std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the percent sign, so a cut-off "%2" at the end is
        // copied as it stands. In "a%3Db" the digits "3D" become '=', and i skips past them. A '+'
        // stays a plus, which matters for base64 values.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The query's parameters, decoded, in their order.
std::vector<std::pair<std::string, std::string>> query_of(const std::string& target) {
    std::vector<std::pair<std::string, std::string>> out;
    const std::size_t mark = target.find('?');
    if (mark == std::string::npos) return out;
    std::string_view query = std::string_view(target).substr(mark + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        // With no '=' the whole pair is the key and its value is empty: "a=1&b" gives {"a", "1"}
        // and {"b", ""}. Splitting comes before decoding, so an escaped '&' or '=' stays inside
        // its value.
        out.emplace_back(percent_decoded(pair.substr(0, eq)),
                         eq == std::string_view::npos ? "" : percent_decoded(pair.substr(eq + 1)));
        // Ends the loop after the last pair. Without it npos + 1 would wrap to 0, nothing would be
        // removed, and the loop would not end.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return out;
}

// The first match wins, and a missing key looks the same as an empty value.
std::string param(const std::vector<std::pair<std::string, std::string>>& query, const std::string& key) {
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return {};
}

std::string from_base64(const std::string& text) {
    // Decoded bytes are fewer than the base64 characters, so a buffer of the text's size is
    // enough; it is cut to the real length below. Text that doesn't decode gives an empty string,
    // which the callers' JSON parse then rejects without throwing.
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    out.resize(length);
    return out;
}

// For 'e' and 3 this is "e0000000-0000-4000-8000-000000000003". The leading letter keeps extension
// ids ('e') and document ids ('d') of the same order apart.
std::string numbered_uuid(char kind, std::size_t index) { return ::fmt::format("{}0000000-0000-4000-8000-{:012}", kind, index); }

HttpReply json_reply(const std::string& body) { return HttpReply(200, body, "application/json"); }

}  // namespace

// The handler reads the cookie and the API state through `this`. Both are declared before server_,
// so they exist before it starts and outlive it on destruction; keep that order. The object must
// also stay at its address while the server runs.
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
        // The posted fields are not checked, so any POST here logs in. Status 303 makes the
        // browser follow with a GET.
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
        // A substring search, because the header may carry other cookies next to this one.
        if (hit.header("Cookie").find(session_cookie_) == std::string::npos) {
            HttpReply reply = HttpReply::redirect(302, "/auth/login");
            reply.headers.emplace_back("Cache-Control", "no-store");
            return reply;
        }
        int delay = 0;
        {
            std::lock_guard lock(api_->mutex);
            delay = api_->list_delay_ms;
        }
        // A negative delay gives a page without the script, so no list request follows. Otherwise
        // the script asks for the list with the cookie included, which api_answer() requires.
        if (delay < 0) return html("Личный кабинет", "<h1>Счета</h1>");
        // The cabinet loads its account list as the bank's own page does.
        return html("Личный кабинет",
                    ::fmt::format("<h1>Счета</h1><script>setTimeout(() => fetch('{}?appName=supreme', "
                                  "{{credentials: 'include'}}), {});</script>",
                                  kAccountList, delay));
    }
    if (hit.path.starts_with(kDocuments) || hit.path == kAccountList) return api_answer(hit);
    if (hit.path == "/files/")
        return html("Файлы", ::fmt::format("<a id=\"link\" href=\"/files/linked\" download=\"{}\">выписка</a>",
                                           kLinkedName));
    if (hit.path == "/files/linked") return HttpReply(200, std::string(kLinkedBytes), "application/octet-stream");
    if (hit.path == "/files/attached") {
        // A type the view could show: only the header makes it a download.
        HttpReply reply(200, std::string(kAttachedBytes), "text/plain");
        reply.headers.emplace_back("Content-Disposition", ::fmt::format("attachment; filename=\"{}\"", kAttachedName));
        return reply;
    }
    if (hit.path == "/favicon.ico") return HttpReply(404, "");
    return html("Банк", "<p>Страница вне кабинета</p>");
}

void FakeBank::set_statement(const std::string& number, std::string pdf) {
    std::lock_guard lock(api_->mutex);
    api_->statements[number] = std::move(pdf);
}

// Replaces whatever statuses were still waiting under this name.
void FakeBank::answer_first(const std::string& name, std::vector<int> statuses) {
    std::lock_guard lock(api_->mutex);
    api_->first_statuses[name] = std::deque<int>(statuses.begin(), statuses.end());
}

void FakeBank::set_account_list(std::string body) {
    std::lock_guard lock(api_->mutex);
    api_->account_list = std::move(body);
}

void FakeBank::set_list_delay_ms(int delay) {
    std::lock_guard lock(api_->mutex);
    api_->list_delay_ms = delay;
}

std::vector<HttpHit> FakeBank::api_hits() const {
    std::vector<HttpHit> out;
    // hits() returns a copy of the log, so moving entries out of it leaves the log intact.
    for (HttpHit& hit : hits())
        if (hit.path.starts_with(kDocuments) || hit.path == kAccountList) out.push_back(std::move(hit));
    return out;
}

std::vector<std::vector<std::pair<std::string, std::string>>> FakeBank::orders() const {
    std::vector<std::vector<std::pair<std::string, std::string>>> out;
    for (const HttpHit& hit : api_hits()) {
        if (hit.path != std::string(kDocuments) + "generate-document") continue;
        const auto parameters = nlohmann::json::parse(from_base64(param(query_of(hit.target), "docParameters")), nullptr, false);
        // The entry is added before the check, so an order whose parameters don't decode still
        // holds its place as an empty list. Orders refused with 401 or a scripted status are in
        // the log too, so positions here can differ from the extension index.
        auto& order = out.emplace_back();
        if (!parameters.is_array()) continue;
        for (const auto& p : parameters) order.emplace_back(p.value("name", ""), p["value"][0].get<std::string>());
    }
    return out;
}

HttpReply FakeBank::api_answer(const HttpHit& hit) const {
    // Checked before the scripted statuses, so a request without the session doesn't use one up.
    if (hit.header("Cookie").find(session_cookie_) == std::string::npos) return HttpReply(401, "");
    std::lock_guard lock(api_->mutex);
    // The account list is answered ahead of the scripted statuses, so answer_first() has no effect
    // on it.
    if (hit.path == kAccountList) return json_reply(api_->account_list);
    const std::string rest = hit.path.substr(kDocuments.size());
    const std::string name = rest.substr(0, rest.find('/'));
    // With {500, 503} two requests get those codes and the third goes on to the normal answer. A
    // scripted order returns here before it is recorded, so it takes no extension index.
    if (auto it = api_->first_statuses.find(name); it != api_->first_statuses.end() && !it->second.empty()) {
        const int status = it->second.front();
        it->second.pop_front();
        return HttpReply(status, "");
    }
    const auto query = query_of(hit.target);
    if (name == "get-available-balance") return json_reply(R"({"balance":1500.25})");
    if (name == "generate-document") {
        const auto parameters = nlohmann::json::parse(from_base64(param(query, "docParameters")), nullptr, false);
        std::string number;
        if (parameters.is_array())
            for (const auto& p : parameters)
                if (p.value("name", "") == "ACCOUNT_NUMBER") number = p["value"][0].get<std::string>();
        // Recorded before the id is made, so size() - 1 is this order's own index and the first
        // order gets 0. An order without ACCOUNT_NUMBER is recorded under an empty number.
        api_->ordered.push_back(number);
        return json_reply(nlohmann::json{{"extensionId", numbered_uuid('e', api_->ordered.size() - 1)}}.dump());
    }
    if (name == "get-document-preview-and-name") {
        const std::string extension = param(query, "extensionId");
        for (std::size_t i = 0; i < api_->ordered.size(); ++i)
            if (extension == numbered_uuid('e', i))
                return json_reply(nlohmann::json{{"documentId", numbered_uuid('d', i)}, {"name", "справка.pdf"}}.dump());
        return HttpReply(404, "");
    }
    if (name == "get-document-file") {
        for (std::size_t i = 0; i < api_->ordered.size(); ++i) {
            if (rest != "get-document-file/" + numbered_uuid('d', i) + ".pdf") continue;
            // Looked up when the file is fetched, so a statement set after the order still counts.
            // With none set, the reply is an HTML page with status 200, not an error code.
            auto statement = api_->statements.find(api_->ordered[i]);
            if (statement == api_->statements.end()) return html("Ошибка", "<p>Нет справки</p>");
            return HttpReply(200, statement->second, "application/pdf");
        }
    }
    return HttpReply(404, "");
}

}  // namespace korvelin::testing
