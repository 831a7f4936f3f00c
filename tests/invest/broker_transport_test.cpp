/*
 * Drives the broker client against a local HTTP server and checks both ends of a call: the request
 * that arrived and the result the caller gets. A test scripts a reply for a method, makes the call
 * through an ApiCall built on the server's endpoint, then compares the answer with the recorded
 * hits. Failures come back as finished Russian messages, so their wording is part of what is
 * checked, down to curl's error number for transfers that failed. The token is followed
 * throughout: it belongs in the Authorization header and must not turn up in an error text or in
 * the program's output.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "base/unicode.hpp"
#include "invest/api.hpp"
#include "support/fake_broker.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::BrokerReply;
using testing::FakeBroker;

// The part in capitals serves as a marker: the status test searches error texts for it, which
// would also catch a token that was only partly hidden.
const std::string kToken = "t.TRANSPORT-secret_token-0123456789";
constexpr const char* kPortfolio = "OperationsService/GetPortfolio";

invest::api::ApiCall api_call(const invest::api::Endpoint& endpoint) {
    // SecretText is given a copy, since the constant is still needed to compare the header the
    // server received.
    return invest::api::ApiCall(SecretText(std::string(kToken)), endpoint);
}

// Scripts the reply, then makes one call with a client of its own, so one use adds one hit when
// nothing is retried. The reply is taken by value, which lets a caller change its own copy and
// call again.
Result<json> portfolio(FakeBroker& broker, BrokerReply reply) {
    broker.script(kPortfolio, std::move(reply));
    invest::api::ApiCall call = api_call(broker.endpoint());
    // The keys are given out of order on purpose; the body that arrives has accountId before
    // currency.
    return call.call(kPortfolio, json::parse(R"({"currency":"RUB","accountId":"1"})"));
}

TEST(BrokerTransport, PostsTheCompactBodyWithTheTokenToTheMethodPath) {
    FakeBroker broker;
    Result<json> answer = portfolio(broker, {200, R"({"positions":[]})"});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, json::parse(R"({"positions":[]})"));
    ASSERT_EQ(broker.hits().size(), 1u);
    const testing::HttpHit hit = broker.hits()[0];
    EXPECT_EQ(hit.method, "POST");
    EXPECT_EQ(hit.path, "/rest/tinkoff.public.invest.api.contract.v1.OperationsService/GetPortfolio");
    EXPECT_EQ(hit.header("Authorization"), "Bearer " + kToken);
    EXPECT_EQ(hit.header("Content-Type"), "application/json");
    EXPECT_EQ(hit.body, R"({"accountId":"1","currency":"RUB"})");
}

TEST(BrokerTransport, BodyKeysGoInByteOrderAtEveryDepthWithoutSpaces) {
    const json body = json::parse(R"({"б":{"z":1,"A":[{"y":true,"x":null}]},"a":"текст \"в\" кавычках","Z":{}})");
    EXPECT_EQ(invest::api::body_text(body),
              R"({"Z":{},"a":"текст \"в\" кавычках","б":{"A":[{"x":null,"y":true}],"z":1}})");
    EXPECT_EQ(invest::api::body_text(json::object()), "{}");
}

// What an answer other than a failed transfer turns into.
TEST(BrokerTransport, ReadsAnswersByStatus) {
    struct Case {
        BrokerReply reply;
        std::optional<json> answer;  // success
        std::string refusal;         // otherwise
    };
    const std::string bad_token = "Т-Инвестиции: токен не подходит (";
    const std::string new_token = ") — выпустите новый токен «только чтение»";
    const std::string unread = "Т-Инвестиции: ответ не разобран: OperationsService/GetPortfolio";
    // A 200 must hold exactly one JSON object, with white space around it allowed. 401 and 403
    // give the advice about the token, the other statuses the method and the number. The reason is
    // `message` if that is a text, else `description` if that is one, else «нет описания». An
    // empty message still counts as present: {"message":""} ends in "401: " with nothing after it,
    // while a description of 40003 is passed over because it is a number.
    const std::vector<Case> cases = {
        {{200, " {} "}, json::object(), ""},
        // A 200 the client cannot read is no empty answer: a page, a schedule or a
        // portfolio would be lost to it.
        {{200, ""}, std::nullopt, unread},
        {{200, "<html>сбой</html>"}, std::nullopt, unread},
        {{200, "null"}, std::nullopt, unread},
        {{200, " \n[1,2]\n "}, std::nullopt, unread},
        {{200, "\"text\""}, std::nullopt, unread},
        {{200, "{\"a\":1}\n{\"b\":2}"}, std::nullopt, unread},
        {{401, R"({"message":"m","description":"d"})"}, std::nullopt, bad_token + "401: m" + new_token},
        {{403, R"({"description":"d"})"}, std::nullopt, bad_token + "403: d" + new_token},
        {{401, "не JSON"}, std::nullopt, bad_token + "401: нет описания" + new_token},
        {{401, R"({"message":""})"}, std::nullopt, bad_token + "401: " + new_token},
        // The real server sends a number as the description.
        {{403, R"({"code":16,"message":"auth","description":40003})"}, std::nullopt, bad_token + "403: auth" + new_token},
        {{403, R"({"code":16,"description":40003})"}, std::nullopt, bad_token + "403: нет описания" + new_token},
        {{500, R"({"message":"internal"})"}, std::nullopt, "Т-Инвестиции: OperationsService/GetPortfolio: 500 internal"},
        {{400, R"(["message"])"}, std::nullopt, "Т-Инвестиции: OperationsService/GetPortfolio: 400 нет описания"},
        {BrokerReply::redirect(301, "https://example.invalid/elsewhere"), std::nullopt,
         "Т-Инвестиции: OperationsService/GetPortfolio: 301 нет описания"},
    };
    // Nothing of a request, the token least of all, is printed by the client.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        // A new server for each case, so the count of one hit at the end of the loop belongs to
        // this case alone.
        FakeBroker broker;
        Result<json> answer = portfolio(broker, c.reply);
        const std::string label = std::to_string(c.reply.status) + " " + c.reply.body;
        if (c.answer) {
            ASSERT_TRUE(answer) << label << ": " << answer.error();
            EXPECT_EQ(*answer, *c.answer) << label;
        } else {
            ASSERT_FALSE(answer) << label;
            EXPECT_EQ(answer.error(), c.refusal) << label;
            EXPECT_EQ(answer.error().find("TRANSPORT"), std::string::npos);
        }
        // Nothing is retried, and a redirect is not followed.
        EXPECT_EQ(broker.hits().size(), 1u) << label;
    }
    // Reading the captured text also ends the capture, so both reads come after the last call.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(BrokerTransport, AServerOutOfReachIsUnavailable) {
    int closed_port = 0;
    {
        // The server lives only for this block. Once it is gone nothing listens on its port, the
        // connection is refused, and curl reports that as error 7.
        FakeBroker gone;
        closed_port = gone.port();
    }
    invest::api::Endpoint endpoint;
    endpoint.base = "http://127.0.0.1:" + std::to_string(closed_port);
    invest::api::ApiCall call = api_call(endpoint);
    Result<json> answer = call.call(kPortfolio, json::object());
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Т-Инвестиции недоступны: curl: (7) ")) << answer.error();
    // An error equal to its own trimmed form carries no line break or space over from curl's
    // message.
    EXPECT_EQ(answer.error(), unicode::trim(answer.error()));
}

TEST(BrokerTransport, AStalledAnswerTimesOut) {
    FakeBroker broker;
    // The answer is held back for ten seconds while the client may take one in total, so the call
    // ends with curl's timeout, error 28, long before the answer is due.
    broker.script(kPortfolio, {200, "{}", std::chrono::milliseconds(10'000)});
    invest::api::Endpoint endpoint = broker.endpoint();
    endpoint.total_timeout_seconds = 1;
    invest::api::ApiCall call = api_call(endpoint);
    Result<json> answer = call.call(kPortfolio, json::object());
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Т-Инвестиции недоступны: curl: (28) ")) << answer.error();
}

TEST(BrokerTransport, TlsIsVerifiedAgainstTheEndpointsCaOnly) {
    testing::TempDir dir;
    const testing::TlsFiles tls = testing::make_test_certificate(dir.path(), "broker");
    FakeBroker broker(tls);
    broker.script(kPortfolio, {200, R"({"ok":true})"});
    {
        // This endpoint names no CA file, so the test certificate has no known issuer and curl
        // gives up with error 60.
        invest::api::ApiCall untrusting = api_call(broker.endpoint());
        Result<json> refused = untrusting.call(kPortfolio, json::object());
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().starts_with("Т-Инвестиции недоступны: curl: (60) ")) << refused.error();
    }
    // The certificate is checked during the handshake, before the request is written, so neither
    // the token nor the body reached the server.
    EXPECT_TRUE(broker.hits().empty());

    // One client makes all three calls. A new connection would normally come from another local
    // port, so an equal client_port on each hit shows that the first connection was kept.
    invest::api::ApiCall call = api_call(broker.endpoint(tls.cert.string()));
    for (int i = 0; i < 3; ++i) {
        Result<json> answer = call.call(kPortfolio, json{{"i", i}});
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, json::parse(R"({"ok":true})"));
    }
    const std::vector<testing::HttpHit> hits = broker.hits();
    ASSERT_EQ(hits.size(), 3u);
    for (const testing::HttpHit& hit : hits) {
        EXPECT_EQ(hit.client_port, hits[0].client_port) << "a call opened a connection of its own";
        EXPECT_EQ(hit.header("Authorization"), "Bearer " + kToken);
    }
    // The bodies ran from i = 0, so the third hit carries 2: a reused connection still sends the
    // new body with each call.
    EXPECT_EQ(hits[2].body, R"({"i":2})");
}

// A sync makes dozens of requests; the server must not close the connection on them.
TEST(BrokerTransport, ManyCallsShareOneConnection) {
    FakeBroker broker;
    broker.script("UsersService/GetAccounts", {200, R"({"accounts":[]})"});
    invest::api::ApiCall call = api_call(broker.endpoint());
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(call.call("UsersService/GetAccounts", json::object()));
    const std::vector<testing::HttpHit> hits = broker.hits();
    ASSERT_EQ(hits.size(), 12u);
    for (const testing::HttpHit& hit : hits) EXPECT_EQ(hit.client_port, hits[0].client_port);
}

// A server that echoes what it was sent: the token comes back as stars in every text.
TEST(BrokerTokenNeverShown, AnEchoedTokenIsStarsInEveryText) {
    // The token stands here twice, so replacing just the first occurrence would leave the second
    // in the text. The echo goes into `description`, which becomes the reason because the reply
    // has no message.
    const std::string echoed = "bad token: Bearer " + kToken + " (" + kToken + ")";
    const std::string hidden = "bad token: Bearer *** (***)";
    const std::string bad_token = "Т-Инвестиции: токен не подходит (";
    const std::string new_token = ") — выпустите новый токен «только чтение»";
    for (const auto& [status, text] : std::vector<std::pair<int, std::string>>{
             {401, bad_token + "401: " + hidden + new_token},
             {403, bad_token + "403: " + hidden + new_token},
             {500, "Т-Инвестиции: OperationsService/GetPortfolio: 500 " + hidden}}) {
        FakeBroker broker;
        Result<json> answer = portfolio(broker, {status, json{{"code", 16}, {"description", echoed}}.dump()});
        ASSERT_FALSE(answer) << status;
        EXPECT_EQ(answer.error(), text);
    }
    // An answer that succeeded is not read at all: nothing of it may be stored.
    FakeBroker broker;
    // Apart from the token this is a readable object with a list of positions, so the echo in
    // `note` alone is what makes the client refuse it.
    Result<json> answer = portfolio(broker, {200, json{{"positions", json::array()}, {"note", echoed}}.dump()});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Т-Инвестиции: ответ не разобран: OperationsService/GetPortfolio");
}

// The length is announced past the limit: the transfer stops before the body is read.
TEST(BrokerAnswerLimit, AnAnnouncedAnswerPastTheLimitStopsAtOnce) {
    FakeBroker broker;
    BrokerReply huge(200, "{}");
    // The filler makes up the rest of the size: 67108864 less the two bytes of "{}" is 67108862,
    // so the first answer is exactly 64 MiB and still accepted. One byte more, and the next call
    // is refused.
    huge.filler = 64ull * 1024 * 1024 - huge.body.size();
    ASSERT_TRUE(portfolio(broker, huge)) << "64 MiB is within the limit";
    huge.filler += 1;
    Result<json> answer = portfolio(broker, huge);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Т-Инвестиции: ответ больше 64 МиБ: OperationsService/GetPortfolio");
}

}  // namespace
}  // namespace korvelin
