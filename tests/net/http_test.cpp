/*
 * Runs the HTTP client against servers listening on the loopback interface within the test
 * process, so both ends of a request can be checked. A typical test starts a LoopbackServer whose
 * handler turns a hit into a reply, builds a net::Request from base_url(), and sends it with
 * net::perform or net::stream_get. perform gives back the whole body, while stream_get hands
 * pieces to a sink and returns only the status. The result is then compared with what the handler
 * sent and with the hits the server recorded. Failures are told apart by their text, in curl's
 * numbered wording or in Russian.
 */
#include "net/http.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using testing::HttpHit;
using testing::HttpReply;
using testing::LoopbackServer;

// Leaves all but the address and the CA file at the Request defaults, so tests built on it also
// pin those defaults: an HTTP error status fails, redirects are not followed, and messages use
// curl's wording.
net::Request to(std::string url, std::string extra_ca_file = {}) {
    net::Request request;
    request.url = std::move(url);
    request.extra_ca_file = std::move(extra_ca_file);
    return request;
}

// A path not listed falls through to 200 "ok", which the tests asking for "/" rely on. "/echo"
// packs the method and the body into one string, so a response alone shows what reached the
// server.
HttpReply routes(const HttpHit& hit) {
    if (hit.path == "/404") return {404, "нет такой страницы"};
    if (hit.path == "/500") return {500, "сбой"};
    if (hit.path == "/redirect") return HttpReply::redirect(302, "/elsewhere");
    if (hit.path == "/empty") return {200, ""};
    if (hit.path == "/echo") return {200, hit.method + " " + hit.body};
    return {200, "ok"};
}

TEST(HttpClient, GetSendsUserAgentAndHeadersAndReturnsBody) {
    LoopbackServer server(routes);
    net::Request request;
    // The query holds a slash that is already escaped. The target is compared as text below, so a
    // client that decoded %2F, or escaped it again to %252F, would be caught.
    request.url = server.base_url() + "/doc?a=1&b=%2F";
    request.user_agent = "Mozilla/5.0";
    request.headers = {{"Authorization", "Bearer секрет"}, {"Accept", "text/xml"}};
    auto response = net::perform(request);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "ok");
    auto hits = server.hits();
    // Must stop the test on a mismatch, as hits[0] below would be out of range on an empty list.
    // It also shows that one perform makes one request.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].method, "GET");
    EXPECT_EQ(hits[0].target, "/doc?a=1&b=%2F");
    EXPECT_EQ(hits[0].user_agent, "Mozilla/5.0");
    // Asked for in lower case though sent as "Authorization": header names are matched without
    // regard to case. The Cyrillic value has to arrive with its bytes unchanged.
    EXPECT_EQ(hits[0].header("authorization"), "Bearer секрет");
    EXPECT_EQ(hits[0].header("Accept"), "text/xml");
}

TEST(HttpClient, NoUserAgentUnlessAsked) {
    LoopbackServer server(routes);
    auto response = net::perform(to(server.base_url() + "/"));
    ASSERT_TRUE(response) << response.error();
    // A default request shows the server no agent. curl's own "curl/..." string comes from a
    // separate function, and perform does not apply it by itself.
    EXPECT_EQ(server.hits().at(0).user_agent, "");
    EXPECT_TRUE(net::curl_user_agent().starts_with("curl/"));
}

TEST(HttpClient, PostSendsBodyAsIs) {
    LoopbackServer server(routes);
    net::Request request = to(server.base_url() + "/echo");
    request.method = net::Method::Post;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"accountId":"2000"})";
    auto response = net::perform(request);
    ASSERT_TRUE(response) << response.error();
    // The echo route joins the method, a blank and the body, so this one comparison covers both
    // the POST verb and the unaltered JSON.
    EXPECT_EQ(response->body, R"(POST {"accountId":"2000"})");
    EXPECT_EQ(server.hits().at(0).header("Content-Type"), "application/json");
}

TEST(HttpClient, HttpErrorsFailInCurlsOwnWords) {
    LoopbackServer server(routes);
    struct Case {
        const char* path;
        const char* error;
    };
    // One client error and one server error. The whole message is compared, so it carries the
    // status but nothing of the Cyrillic body that came with it.
    for (Case c : {Case{"/404", "curl: (22) The requested URL returned error: 404"},
                   Case{"/500", "curl: (22) The requested URL returned error: 500"}}) {
        auto response = net::perform(to(server.base_url() + c.path));
        ASSERT_FALSE(response) << c.path;
        EXPECT_EQ(response.error(), c.error);
    }
}

TEST(HttpClient, ErrorStatusIsAnAnswerWhenNotFailing) {
    LoopbackServer server(routes);
    net::Request request = to(server.base_url() + "/404");
    // Turns the 404 that fails by default into an ordinary response whose body is kept, so a
    // caller can read the server's own explanation.
    request.fail_on_http_error = false;
    auto response = net::perform(request);
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(response->body, "нет такой страницы");
}

TEST(HttpClient, RedirectIsNotFollowed) {
    LoopbackServer server(routes);
    auto response = net::perform(to(server.base_url() + "/redirect"));
    ASSERT_TRUE(response) << response.error();
    EXPECT_EQ(response->status, 302);
    // 302 is below 400, so it passes as a success even with failing on HTTP errors left on. The
    // single target proves that "/elsewhere" was not requested.
    EXPECT_EQ(server.targets(), std::vector<std::string>{"/redirect"});
}

TEST(HttpClient, RedirectsFollowedWhenAskedWithoutTheirBodies) {
    LoopbackServer server([](const HttpHit& hit) {
        if (hit.path == "/a") return HttpReply::redirect(301, "/b");
        if (hit.path == "/b") {
            HttpReply reply = HttpReply::redirect(302, "/c");
            reply.body = "тело перенаправления";
            return reply;
        }
        if (hit.path == "/loop") return HttpReply::redirect(302, "/loop");
        return HttpReply{200, "ok"};
    });
    net::Request request = to(server.base_url() + "/a");
    // "/a" to "/b" and "/b" to "/c" are two hops, so this limit is just enough; with 1 the request
    // would not get to "/c".
    request.max_redirects = 2;
    std::string streamed;
    // The sink must see the final answer only. If redirect bodies were passed on, streamed would
    // begin with the text that "/b" sends along with its 302.
    Result<long> status = net::stream_get(request, [&](std::string_view chunk, auto) {
        streamed.append(chunk);
        return true;
    });
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, 200);
    EXPECT_EQ(streamed, "ok");
    EXPECT_EQ(server.targets(), (std::vector<std::string>{"/a", "/b", "/c"}));

    // The limit of two hops still holds for the reused request, so a page that redirects to itself
    // ends in a failure instead of running on. The message is Russian even though the wording was
    // left at its default, and it gives the full address although the handler named just a path.
    request.url = server.base_url() + "/loop";
    auto looped = net::perform(request);
    ASSERT_FALSE(looped);
    EXPECT_EQ(looped.error(), "адрес перенаправлен на " + server.base_url() + "/loop");
}

TEST(HttpClient, RussianWordingNamesTheKindAndKeepsCurlsDetail) {
    LoopbackServer server(routes);
    net::Request request = to(server.base_url() + "/404");
    request.wording = net::FailureWording::Russian;
    auto missing = net::perform(request);
    ASSERT_FALSE(missing);
    // Compared in full: this wording keeps the status number but has no "curl: (22)" in front.
    EXPECT_EQ(missing.error(), "сервер ответил 404");
    int port = 0;
    {
        // The inner block destroys the server before the request is made. What remains is a port
        // number that was just in use and now has no listener, so a connection to it is refused.
        LoopbackServer gone(routes);
        port = gone.port();
    }
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    auto refused = net::perform(request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "не удалось соединиться");
}

TEST(HttpClient, EmptyBodyIsNoFailure) {
    LoopbackServer server(routes);
    auto response = net::perform(to(server.base_url() + "/empty"));
    ASSERT_TRUE(response) << response.error();
    // Zero bytes with status 200 must stay distinct from a failed transfer: the result is set and
    // holds an empty string.
    EXPECT_EQ(response->body, "");
}

TEST(HttpClient, RefusedConnectionAndForeignSchemesFail) {
    int port = 0;
    {
        LoopbackServer gone(routes);
        port = gone.port();
    }
    // 7 is curl's code for a failed connection. Only the prefix is compared, because the rest of
    // curl's text holds details such as the port, which differ from run to run.
    auto refused = net::perform(to("http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("curl: (7) ")) << refused.error();

    // libcurl can read local files through this scheme, so the client has to narrow what it
    // accepts. 1 is curl's code for an unsupported protocol, which shows that the scheme was
    // refused and not that the file could not be read.
    auto file = net::perform(to("file:///etc/passwd"));
    ASSERT_FALSE(file);
    EXPECT_TRUE(file.error().starts_with("curl: (1) ")) << file.error();
}

TEST(HttpClient, QueryEscapeKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(net::query_escape("R01235"), "R01235");
    EXPECT_EQ(net::query_escape("a-b.c_d~e"), "a-b.c_d~e");
    // A space becomes %20, not the plus sign of form encoding. Escaping & and = keeps a value from
    // ending its parameter or starting another.
    EXPECT_EQ(net::query_escape("R01&x=1 #/?"), "R01%26x%3D1%20%23%2F%3F");
    // Escaping works on UTF-8 bytes: this one letter is D1 91, so it gives two escapes, with
    // upper-case hex digits.
    EXPECT_EQ(net::query_escape("ё"), "%D1%91");
    EXPECT_EQ(net::query_escape(""), "");
}

TEST(HttpsClient, TrustedTestCertificateAnswersUntrustedFails) {
    // Declared before the servers, so it is destroyed after them and their certificate files stay
    // in place while they run.
    testing::TempDir dir;
    auto trusted = testing::make_test_certificate(dir.path(), "trusted");
    auto stranger = testing::make_test_certificate(dir.path(), "stranger");

    LoopbackServer good(routes, trusted);
    auto answer = net::perform(to(good.base_url() + "/", trusted.cert.string()));
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->body, "ok");

    LoopbackServer bad(routes, stranger);
    // The client trusts the same file as in the request before, so the certificate shown by the
    // server is the only thing that differs. 60 is curl's code for a peer certificate that could
    // not be verified.
    auto refused = net::perform(to(bad.base_url() + "/", trusted.cert.string()));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("curl: (60) ")) << refused.error();
    // The handshake breaks off before any HTTP is sent, so an unverified server learns neither the
    // path nor the headers.
    EXPECT_TRUE(bad.hits().empty());

    // Without the extra CA even the test's own certificate is a stranger.
    auto unknown = net::perform(to(good.base_url() + "/"));
    ASSERT_FALSE(unknown);
    EXPECT_TRUE(unknown.error().starts_with("curl: (60) ")) << unknown.error();
}

// A body in pieces as it arrives, each with the length the server announced, if any.
struct Streamed {
    // Starts as a failure, so a Streamed that no transfer has filled in cannot pass for a success.
    Result<long> status = fail("не начато");
    std::string body;
    // A set, because the pieces of one transfer should agree: afterwards it holds a single
    // element, either the length or nullopt.
    std::set<std::optional<std::uint64_t>> announced;
    int pieces = 0;
};

// The piece is appended before the count is checked, so the piece that stops the transfer is kept.
// With stop_after 1 the first piece makes the test 1 < 1, the sink returns false and the transfer
// ends. The default is too large to be reached, so such a call reads to the end.
Streamed stream(const net::Request& request, std::size_t stop_after = SIZE_MAX) {
    Streamed out;
    out.status = net::stream_get(request, [&](std::string_view piece, std::optional<std::uint64_t> announced) {
        out.body.append(piece);
        out.announced.insert(announced);
        return static_cast<std::size_t>(++out.pieces) < stop_after;
    });
    return out;
}

TEST(HttpStream, PiecesComeWithTheAnnouncedLengthOrNone) {
    // Far more than libcurl passes to its write callback at once, 16 KB by default, so a body that
    // is really streamed must arrive in several pieces.
    const std::string body(300'000, 'z');
    for (const bool announce : {true, false}) {
        LoopbackServer server([&](const HttpHit&) {
            HttpReply reply(200, body);
            reply.announce_length = announce;
            return reply;
        });
        Streamed got = stream(to(server.base_url() + "/package"));
        ASSERT_TRUE(got.status) << got.status.error();
        EXPECT_EQ(*got.status, 200);
        EXPECT_EQ(got.body, body);
        EXPECT_GT(got.pieces, 1);
        const std::optional<std::uint64_t> expected = announce ? std::optional<std::uint64_t>(body.size()) : std::nullopt;
        // With no announced length, nullopt must come with the pieces, not zero and not a running
        // count.
        EXPECT_EQ(got.announced, std::set<std::optional<std::uint64_t>>{expected}) << announce;
    }
}

TEST(HttpStream, StoppedSinkErrorStatusAndPlainHttpFail) {
    LoopbackServer server(routes);
    LoopbackServer big([](const HttpHit&) { return HttpReply(200, std::string(300'000, 'z')); });
    Streamed stopped = stream(to(big.base_url() + "/"), 1);
    ASSERT_FALSE(stopped.status);
    // 23 is curl's write error, the code libcurl gives when its write callback does not accept the
    // data; a sink that returns false ends up here.
    EXPECT_TRUE(stopped.status.error().starts_with("curl: (23) ")) << stopped.status.error();
    EXPECT_EQ(stopped.pieces, 1);

    Streamed missing = stream(to(server.base_url() + "/404"));
    ASSERT_FALSE(missing.status);
    EXPECT_TRUE(missing.status.error().starts_with("curl: (22) ")) << missing.status.error();

    net::Request plain = to(server.base_url() + "/");
    // The server would answer this address, so the failure must come from the scheme alone. It has
    // the same code 1 as a scheme the client does not accept.
    plain.https_only = true;
    Streamed refused = stream(plain);
    ASSERT_FALSE(refused.status);
    EXPECT_TRUE(refused.status.error().starts_with("curl: (1) ")) << refused.status.error();
    EXPECT_TRUE(server.hits().empty() || server.hits().front().path != "/");
}

TEST(HttpClient, BodyPastTheLimitIsNotRead) {
    // The limit itself is allowed: 100,000 bytes pass and 100,001 do not. Going over is no error:
    // the result is set, over_limit is true and the body is empty, with no partial text left in
    // it.
    constexpr std::uint64_t kLimit = 100'000;
    struct Case {
        std::uint64_t size;
        bool over;
    };
    // An announced length can be judged before the body arrives, while a streamed body has to be
    // counted as it comes. Both ways must end in the same result.
    for (const bool announce : {true, false}) {
        // The last one never ends: only a client that stops reading returns at all.
        for (const Case c : {Case{kLimit, false}, Case{kLimit + 1, true}, Case{1ull << 40, true}}) {
            LoopbackServer server([&](const HttpHit&) {
                HttpReply reply(200, "{}");
                // The two characters of "{}" count towards the size: for 100,000 the filler is
                // 99,998.
                reply.filler = c.size - 2;
                reply.announce_length = announce;
                return reply;
            });
            const std::string what = std::to_string(c.size) + (announce ? " announced" : " streamed");
            auto response = net::perform(to(server.base_url() + "/"), kLimit);
            ASSERT_TRUE(response) << what << ": " << response.error();
            EXPECT_EQ(response->over_limit, c.over) << what;
            EXPECT_EQ(response->body.size(), c.over ? 0 : c.size) << what;
        }
    }
}

TEST(HttpStream, TransferSlowerThanTheLeastSpeedIsGivenUp) {
    // Ten bytes a second, for a minute: only the speed limit ends it soon.
    LoopbackServer server([](const HttpHit&) {
        HttpReply reply(200, std::string(600, 'z'));
        reply.piece = 1;
        reply.pace_ms = 100;
        return reply;
    });
    net::Request request = to(server.base_url() + "/");
    // The two settings work as a pair: the transfer fails once it has stayed below 1024 bytes a
    // second for one second.
    request.slowest_bytes_per_second = 1024;
    request.slow_for_seconds = 1;
    Streamed curl_words = stream(request);
    ASSERT_FALSE(curl_words.status);
    EXPECT_TRUE(curl_words.status.error().starts_with("curl: (28) ")) << curl_words.status.error();
    // 28 is curl's timeout code. Pieces may have reached the sink before the failure, so what it
    // has collected counts as complete only once the status is a success.
    EXPECT_LT(curl_words.body.size(), 600u);

    request.wording = net::FailureWording::Russian;
    Streamed russian = stream(request);
    ASSERT_FALSE(russian.status);
    EXPECT_EQ(russian.status.error(), "сервер не ответил вовремя");
}

}  // namespace
}  // namespace korvelin
