#pragma once
// The broker's REST API: every request goes through one ApiCall, which owns the token
// (in its client's header list only) and one connection for a whole synchronisation.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/secret_text.hpp"
#include "net/session.hpp"

namespace korvelin::invest::api {

// The broker's public API host.
inline constexpr const char* kProductionBase = "https://invest-public-api.tbank.ru";

// Where the requests go. Tests point it at a loopback fake with their own CA.
struct Endpoint {
    std::string base = kProductionBase;  // scheme and host, no trailing slash
    std::string ca_file;                 // a CA trusted besides the system's
    long connect_timeout_seconds = 5;
    long total_timeout_seconds = 60;
};

// An answer is read up to this size; past it the transfer stops and the request fails.
inline constexpr std::uint64_t kAnswerLimitBytes = 64ull * 1024 * 1024;
// An answer of more values than this (each object, array, text, number and literal
// counts one) is not read: dense small values would cost far more than their bytes.
// An operations page holds about 50,000.
inline constexpr std::size_t kAnswerLimitValues = 1'000'000;

// A delivered answer before it is judged: its HTTP status and its body as JSON (null
// when empty or not one JSON document).
struct Reply {
    long status = 0;
    nlohmann::json answer;
    // What a refusal says of itself ("message", else "description"), with the token
    // hidden; "нет описания" when it says nothing.
    std::string message;
    // The body, or a text of the answer once decoded, held the token in some letter case.
    bool carries_token = false;
};

class ApiCall {
public:
    ApiCall(SecretText token, Endpoint endpoint = {});
    ApiCall(const ApiCall&) = delete;
    ApiCall& operator=(const ApiCall&) = delete;

    // POSTs `body` to the method path ("UsersService/GetAccounts"). The answer of a
    // 200, always a JSON object; otherwise the user's text.
    Result<nlohmann::json> call(std::string_view method, const nlohmann::json& body);
    // As call, but an answer of any status comes back as it is: only a failed transfer
    // is an error. For the one refusal a caller expects and takes as "nothing there".
    Result<Reply> exchange(std::string_view method, const nlohmann::json& body);
    // `text` with the token, in any letter case, as "***": for a text that carries
    // something the broker sent.
    std::string hidden(std::string text) const;

private:
    Endpoint endpoint_;
    Result<net::Session> session_;
};

// The answer of a 200 when it is a JSON object that nowhere holds the token: anything
// else there (empty, not JSON, null, an array) was not read, and a list it should have
// held would be lost; an id or a name made of the token would be stored and shown, and
// an id cannot be masked, since it goes back to the broker. Any other status as the
// user's text, naming the method, with the reply's message.
Result<nlohmann::json> judge(std::string_view method, Reply reply);

// The compact text of a request body: no white space, keys in byte order.
std::string body_text(const nlohmann::json& body);

// One JSON document read from `text`, in one pass; null when it is empty or not one
// JSON document, none when it holds more than `most_values` values.
std::optional<nlohmann::json> parse_answer(std::string_view text, std::size_t most_values = kAnswerLimitValues);

}  // namespace korvelin::invest::api
