/*
 * Posts JSON requests to the broker over one session and turns each answer into a JSON tree or an
 * error text for the user. The constructor opens the session with the token in its headers, and a
 * failure there is kept until the first request reports it. ApiCall::exchange sends, cleans and
 * parses a body under limits of bytes and values, and notes whether the token came back in it.
 * ApiCall::call adds the verdict of judge, which lets through only a 200 with a JSON object free
 * of the token.
 */
#include "invest/api.hpp"

#include <utility>
#include <vector>

#include "base/unicode.hpp"
#include "invest/reading.hpp"

namespace korvelin::invest::api {
namespace {

constexpr std::string_view kContractPath = "/rest/tinkoff.public.invest.api.contract.v1.";

// The token enters the session here as a header, so later requests need only the session and
// ApiCall keeps no copy of its own.
Result<net::Session> open_with_token(const SecretText& token) {
    KRV_TRY(net::Session session, net::open_session());
    KRV_CHECK(net::add_header(session, "Authorization: Bearer ", token.view()));
    KRV_CHECK(net::add_header(session, "Content-Type: application/json"));
    return session;
}

// The text of an error answer: "message" when a text (even empty), else
// "description" when a text; the real server sends a number there at times.
std::string error_message(const nlohmann::json& answer) {
    // An answer that is null or an array, as after an empty body, goes straight to the fallback
    // text.
    if (answer.is_object()) {
        auto message = answer.find("message");
        if (message != answer.end() && message->is_string()) return message->get<std::string>();
        auto description = answer.find("description");
        if (description != answer.end() && description->is_string()) return description->get<std::string>();
    }
    return "нет описания";
}

// The parser's own tree builder, stopped past a count of values: the tree of a dense
// answer costs many times its bytes.
class CountingBuilder {
public:
    // The false turns exceptions off in the library's builder, so a syntax error comes back as a
    // false result. The builder writes into `root` by reference, so `root` must outlive it.
    CountingBuilder(nlohmann::json& root, std::size_t most_values) : builder_(root, false), left_(most_values) {}

    bool over() const { return over_; }

    bool null() { return counted() && builder_.null(); }
    bool boolean(bool value) { return counted() && builder_.boolean(value); }
    bool number_integer(nlohmann::json::number_integer_t value) { return counted() && builder_.number_integer(value); }
    bool number_unsigned(nlohmann::json::number_unsigned_t value) {
        return counted() && builder_.number_unsigned(value);
    }
    bool number_float(nlohmann::json::number_float_t value, const std::string& text) {
        return counted() && builder_.number_float(value, text);
    }
    bool string(std::string& value) { return counted() && builder_.string(value); }
    bool binary(nlohmann::json::binary_t& value) { return counted() && builder_.binary(value); }
    bool start_object(std::size_t size) { return counted() && builder_.start_object(size); }
    // A key is not counted, since the value after it is: {"a":1,"b":2} spends three, the object
    // and two numbers. The end events spend nothing either, as their container was counted at its
    // start.
    bool key(std::string& value) { return builder_.key(value); }
    bool end_object() { return builder_.end_object(); }
    bool start_array(std::size_t size) { return counted() && builder_.start_array(size); }
    bool end_array() { return builder_.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        return builder_.parse_error(position, token, error);
    }

private:
    // Spends one value of the allowance. The false return keeps the event from the inner builder
    // and makes the parser stop. With an allowance of 2, [1,2] spends the array and the 1, then
    // stops at the 2.
    bool counted() {
        // Tested before the decrement: `left_` is unsigned and would wrap around at zero. A
        // document of exactly the allowed count still passes.
        if (left_ == 0) {
            over_ = true;
            return false;
        }
        --left_;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder_;
    std::size_t left_;
    bool over_ = false;
};

// Whether a text of `answer`, a key or a value, holds a secret of the session: its
// escapes are decoded there. Walked without recursion: an answer may nest deep.
bool carries_secret(const net::Session& session, const nlohmann::json& answer) {
    // Holds pointers into `answer`, which stays unchanged during the walk, so they remain valid
    // and no subtree is copied.
    std::vector<const nlohmann::json*> left = {&answer};
    while (!left.empty()) {
        const nlohmann::json& value = *left.back();
        left.pop_back();
        if (value.is_string()) {
            if (net::carries_secret(session, value.get_ref<const std::string&>())) return true;
        } else if (value.is_object()) {
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (net::carries_secret(session, it.key())) return true;
                left.push_back(&it.value());
            }
        } else if (value.is_array()) {
            for (const nlohmann::json& item : value) left.push_back(&item);
        }
    }
    return false;
}

}  // namespace

std::optional<nlohmann::json> parse_answer(std::string_view text, std::size_t most_values) {
    nlohmann::json root;
    CountingBuilder builder(root, most_values);
    // The true demands that the text end after one document, so trailing characters fail; the last
    // false makes comments a syntax error.
    const bool read = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true, false);
    // Must come before the test of `read`: stopping at the limit also makes the parse return
    // false, and would otherwise pass for broken JSON.
    if (builder.over()) return std::nullopt;
    // A fresh null, because `root` may hold the part built before the error.
    if (!read) return nlohmann::json();
    return root;
}

// The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
// throw.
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
    // A refused status still has to deliver its body, since the error text is taken from there.
    request.fail_on_http_error = false;
    auto response = net::perform(*session_, request, kAnswerLimitBytes);
    if (!response) return fail("Т-Инвестиции недоступны: " + std::string(unicode::trim(response.error())));
    if (response->over_limit) return fail("Т-Инвестиции: ответ больше 64 МиБ: " + std::string(method));
    const bool carried = response->carried_secret;

    std::optional<nlohmann::json> answer;
    {
        // The parser rejects ill-formed UTF-8, so without this step one bad byte in a name would
        // lose the whole answer.
        const std::string text = unicode::sanitize_utf8(response->body);
        // Swapping with a temporary releases the buffer, which clear() need not do. The raw body
        // is thus gone before the tree is built, and the block's end frees the cleaned text too.
        std::string().swap(response->body);
        answer = parse_answer(text);
    }
    // Empty only when the answer held too many values; broken JSON arrives as null and goes on
    // with its status.
    if (!answer) return fail(unread(method));
    // A JSON escape or another letter case hides the token from the body's own mask.
    std::string message = hidden(error_message(*answer));
    // The tree is searched only if the raw body showed nothing. This and the message must be done
    // before `answer` is moved into the reply.
    const bool carries = carried || carries_secret(*session_, *answer);
    return Reply{response->status, std::move(*answer), std::move(message), carries};
}

std::string ApiCall::hidden(std::string text) const {
    // Without a session there is no header list to take the token from, so the text returns
    // unchanged.
    if (!session_) return text;
    return net::hide_secrets(*session_, std::move(text));
}

Result<nlohmann::json> ApiCall::call(std::string_view method, const nlohmann::json& body) {
    KRV_TRY(Reply reply, exchange(method, body));
    return judge(method, std::move(reply));
}

Result<nlohmann::json> judge(std::string_view method, Reply reply) {
    const std::string status = std::to_string(reply.status);
    if (status == "200") {
        if (!reply.answer.is_object() || reply.carries_token) return fail(unread(method));
        // The explicit move matters: a member of a local object is not moved by itself on return,
        // and the whole tree would be copied.
        return std::move(reply.answer);
    }
    if (status == "401" || status == "403")
        return fail("Т-Инвестиции: токен не подходит (" + status + ": " + reply.message +
                    ") — выпустите новый токен «только чтение»");
    return fail("Т-Инвестиции: " + std::string(method) + ": " + status + " " + reply.message);
}

}  // namespace korvelin::invest::api
