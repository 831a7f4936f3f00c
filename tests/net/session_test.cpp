// The kept-open session: its secret header never comes back in what it returns, and a
// body past its limit is not read on.
#include "net/session.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/loopback_server.hpp"
#include "support/must.hpp"

namespace korvelin {
namespace {

using testing::HttpHit;
using testing::HttpReply;
using testing::LoopbackServer;
using testing::must;

const std::string kSecret = "t.SESSION-secret_0123456789";

// The header's prefix and the secret are passed apart, so the session knows which part to mask:
// answers keep the word "Bearer" and lose what follows it.
net::Session session_with_secret() {
    net::Session session = must(net::open_session());
    must(net::add_header(session, "Authorization: Bearer ", kSecret));
    return session;
}

net::Request post_to(const LoopbackServer& server, std::string path) {
    net::Request request;
    request.method = net::Method::Post;
    request.url = server.base_url() + path;
    // Lets the 401 and 500 answers through with their bodies, which would otherwise end as errors
    // before the masking could be seen.
    request.fail_on_http_error = false;
    return request;
}

// A server that echoes the header and the bare secret, under any status.
TEST(HttpSession, TheSecretComesBackAsStarsInEveryBody) {
    LoopbackServer server([](const HttpHit& hit) {
        const int status = std::stoi(hit.path.substr(1));
        return HttpReply(status, R"({"description":"bad token: )" + hit.header("Authorization") + " / " + kSecret +
                                     " / " + kSecret + kSecret + R"("})");
    });
    net::Session session = session_with_secret();
    for (const char* path : {"/200", "/401", "/500"}) {
        auto answer = net::perform(session, post_to(server, path), 1 << 20);
        ASSERT_TRUE(answer) << answer.error();
        // Two secrets side by side become six stars: each occurrence is replaced by itself, and
        // one that starts right where another ends is not missed.
        EXPECT_EQ(answer->body, R"({"description":"bad token: Bearer *** / *** / ******"})") << path;
        EXPECT_FALSE(answer->over_limit);
    }
    // What the server saw was the header itself.
    EXPECT_EQ(server.hits().at(0).header("Authorization"), "Bearer " + kSecret);
}

TEST(HttpSession, ABodyPastTheLimitIsNotReadOnAndTheSessionGoesOn) {
    struct Case {
        std::size_t size;
        bool announce;
        bool over;
    };
    LoopbackServer server([](const HttpHit& hit) {
        // The number after the last slash sets the size: "/chunked/1001" asks for 1001 bytes
        // without an announced length.
        const std::size_t size = std::stoul(hit.path.substr(hit.path.rfind('/') + 1));
        HttpReply reply(200, std::string(size, 'x'));
        reply.announce_length = hit.path.starts_with("/announced/");
        // Small pieces make the limit fall in the middle of a transfer: 1001 bytes are ten pieces
        // of 100 and one of a single byte.
        reply.piece = 100;
        return reply;
    });
    // One session serves all the cases, so those that follow an over-limit answer show that
    // cutting a transfer short leaves it usable. The last case has an empty body with over_limit
    // false, so emptiness alone does not mean that the limit was passed.
    net::Session session = session_with_secret();
    for (const Case& c : {Case{1000, true, false}, Case{1000, false, false}, Case{1001, true, true},
                          Case{1001, false, true}, Case{0, false, false}}) {
        const std::string path = std::string(c.announce ? "/announced/" : "/chunked/") + std::to_string(c.size);
        auto answer = net::perform(session, post_to(server, path), 1000);
        ASSERT_TRUE(answer) << path << ": " << answer.error();
        EXPECT_EQ(answer->over_limit, c.over) << path;
        EXPECT_EQ(answer->body, c.over ? std::string() : std::string(c.size, 'x')) << path;
    }
}

}  // namespace
}  // namespace korvelin
