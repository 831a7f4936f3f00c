#include "invest/api.hpp"

#include <utility>

#include "base/unicode.hpp"

namespace korvelin::invest::api {
namespace {

constexpr std::string_view kContractPath = "/rest/tinkoff.public.invest.api.contract.v1.";

Result<net::Session> open_with_token(const SecretText& token) {
    KRV_TRY(net::Session session, net::open_session());
    KRV_CHECK(net::add_header(session, "Authorization: Bearer ", token.view()));
    KRV_CHECK(net::add_header(session, "Content-Type: application/json"));
    return session;
}

// The text of an error answer: "message" when a text (even empty), else
// "description" when a text; the real server sends a number there at times.
std::string error_message(const nlohmann::json& answer) {
    if (answer.is_object()) {
        auto message = answer.find("message");
        if (message != answer.end() && message->is_string()) return message->get<std::string>();
        auto description = answer.find("description");
        if (description != answer.end() && description->is_string()) return description->get<std::string>();
    }
    return "нет описания";
}

}  // namespace

std::string body_text(const nlohmann::json& body) {
    // nlohmann::json keeps object keys in a std::map, which orders them by bytes.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ApiCall::ApiCall(SecretText token, Endpoint endpoint)
    : endpoint_(std::move(endpoint)), session_(open_with_token(token)) {}

Result<Reply> ApiCall::exchange(std::string_view method, const nlohmann::json& body) {
    if (!session_) return fail("Т-Инвестиции: curl не запустился: " + session_.error());
    net::Request request;
    request.method = net::Method::Post;
    request.url = endpoint_.base + std::string(kContractPath) + std::string(method);
    request.body = body_text(body);
    request.extra_ca_file = endpoint_.ca_file;
    request.connect_timeout_seconds = endpoint_.connect_timeout_seconds;
    request.total_timeout_seconds = endpoint_.total_timeout_seconds;
    request.fail_on_http_error = false;
    auto response = net::perform(*session_, request, kAnswerLimitBytes);
    if (!response) return fail("Т-Инвестиции недоступны: " + std::string(unicode::trim(response.error())));
    if (response->over_limit) return fail("Т-Инвестиции: ответ больше 64 МиБ: " + std::string(method));

    nlohmann::json answer = nlohmann::json::parse(unicode::sanitize_utf8(response->body), nullptr, false);
    if (answer.is_discarded()) answer = nullptr;
    return Reply{response->status, std::move(answer)};
}

Result<nlohmann::json> ApiCall::call(std::string_view method, const nlohmann::json& body) {
    KRV_TRY(Reply reply, exchange(method, body));
    return judge(method, std::move(reply));
}

Result<nlohmann::json> judge(std::string_view method, Reply reply) {
    const std::string status = std::to_string(reply.status);
    if (status == "200") {
        if (!reply.answer.is_object()) return fail("Т-Инвестиции: ответ не разобран: " + std::string(method));
        return std::move(reply.answer);
    }
    if (status == "401" || status == "403")
        return fail("Т-Инвестиции: токен не подходит (" + status + ": " + error_message(reply.answer) +
                    ") — выпустите новый токен «только чтение»");
    return fail("Т-Инвестиции: " + std::string(method) + ": " + status + " " + error_message(reply.answer));
}

}  // namespace korvelin::invest::api
