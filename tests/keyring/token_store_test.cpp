// The broker token in a real Secret Service keyring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands/broker.hpp"
#include "invest/token.hpp"
#include "keyring/test_keyring.hpp"
#include "support/run_program.hpp"

namespace korvelin {
namespace {

using invest::token::kNotAToken;

class TokenStoreKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing::require_test_keyring());
        ASSERT_TRUE(invest::token::clear(keyring_)) << "the test keyring is not usable";
    }

    // The stored token, "" for none; a failure fails the test.
    std::string stored() {
        auto token = invest::token::get(keyring_);
        EXPECT_TRUE(token) << token.error();
        if (!token || !*token) return "";
        return std::string((*token)->view());
    }

    // secret-tool, the Secret Service's own command line, on the token's attributes.
    testing::Finished secret_tool(const std::vector<std::string>& action, const std::string& input = {}) {
        std::vector<std::string> arguments = action;
        for (const char* attribute : {"service", "app.korvelin.desktop.tinvest", "user", "token"})
            arguments.push_back(attribute);
        return testing::run_program("/usr/bin/secret-tool", testing::environment_without({}), input, arguments);
    }

    const invest::token::Keyring keyring_ = commands::system_keyring();
};

const std::string kToken24 = "t.Abc_def-0123456789.XYZ";

TEST_F(TokenStoreKeyring, AnEmptyStoreHoldsNoTokenAndClearsWithoutFailing) {
    EXPECT_EQ(stored(), "");
    EXPECT_TRUE(invest::token::clear(keyring_));
    EXPECT_TRUE(invest::token::clear(keyring_));
    EXPECT_EQ(stored(), "");
}

TEST_F(TokenStoreKeyring, StoresTheTrimmedTokenAndReplacesIt) {
    ASSERT_EQ(kToken24.size(), 24u);
    ASSERT_TRUE(invest::token::set(keyring_, "  " + kToken24 + "\n"));
    EXPECT_EQ(stored(), kToken24);
    // Unicode white space is trimmed as well.
    const std::string next = "t.NEXT-token-000000000001";
    ASSERT_TRUE(invest::token::set(keyring_, "\u00a0\t" + next + "\u2003\r\n"));
    EXPECT_EQ(stored(), next);
    const testing::Finished lookup = secret_tool({"lookup"});
    EXPECT_EQ(lookup.standard_output, next);
    ASSERT_TRUE(invest::token::clear(keyring_));
    EXPECT_EQ(stored(), "");
    EXPECT_NE(secret_tool({"lookup"}).exit_code, 0);
}

TEST_F(TokenStoreKeyring, RefusesWhatIsNoTokenAndKeepsTheStoredOne) {
    ASSERT_TRUE(invest::token::set(keyring_, kToken24));
    const std::string twenty = "abcdefghij0123456789";
    const std::string too_long = "это не похоже на токен: длиннее 4 КБ";
    const std::string four_kb = "t." + std::string(4094, 'a');
    const std::vector<std::pair<std::string, std::string>> refused_texts = {
        {twenty.substr(1), kNotAToken},
        {"t.inner space-0123456789", kNotAToken},
        {"t.кириллица-0123456789", kNotAToken},
        {"t.plus+0123456789abcd", kNotAToken},
        {"t.slash/0123456789abcd", kNotAToken},
        {"t.equals=0123456789abc", kNotAToken},
        {"", kNotAToken},
        {" \n\t ", kNotAToken},
        {"  " + twenty.substr(1) + "  ", kNotAToken},
        {four_kb + "a", too_long},
        {"  " + four_kb + "a\n", too_long},
        {std::string(10 * 1024 * 1024, 'a'), too_long},
        {four_kb + " " + four_kb, too_long},
    };
    for (const auto& [text, refusal] : refused_texts) {
        const std::string label = text.substr(0, 40) + " (" + std::to_string(text.size()) + " bytes)";
        Status refused = invest::token::set(keyring_, text);
        ASSERT_FALSE(refused) << label;
        EXPECT_EQ(refused.error(), refusal) << label;
        EXPECT_EQ(stored(), kToken24) << label;
    }
    ASSERT_TRUE(invest::token::set(keyring_, twenty));
    EXPECT_EQ(stored(), twenty);
    // Four kilobytes is still a token; white space around it does not count.
    ASSERT_TRUE(invest::token::set(keyring_, " " + four_kb + "\n"));
    EXPECT_EQ(stored(), four_kb);
}

// Another tool may have written the item: what it holds is read the same way, and ours
// replaces it rather than standing beside it.
TEST_F(TokenStoreKeyring, ReadsAndReplacesAnItemAnotherToolStored) {
    ASSERT_EQ(secret_tool({"store", "--label=planted"}, "   ").exit_code, 0);
    EXPECT_EQ(stored(), "");
    ASSERT_EQ(secret_tool({"store", "--label=planted"}, "\n " + kToken24 + " \n").exit_code, 0);
    EXPECT_EQ(stored(), kToken24);
    const std::string ours = "t.OURS-token-00000000000001";
    ASSERT_TRUE(invest::token::set(keyring_, ours));
    EXPECT_EQ(stored(), ours);
    EXPECT_EQ(secret_tool({"lookup"}).standard_output, ours);
    ASSERT_TRUE(invest::token::clear(keyring_));
    EXPECT_NE(secret_tool({"lookup"}).exit_code, 0);
    EXPECT_EQ(stored(), "");
}

// Commands store the token from several pool threads: stored at the same moment, the
// store still keeps one item, holding one of the tokens.
TEST_F(TokenStoreKeyring, TokensStoredFromSeveralThreadsAtOnceLeaveOneItem) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 8; ++i) tokens.push_back("t.SAME-moment-token-00000" + std::to_string(i));
    std::vector<std::optional<Status>> results(tokens.size());
    {
        std::latch start(static_cast<std::ptrdiff_t>(tokens.size()));
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < tokens.size(); ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                results[i] = invest::token::set(keyring_, tokens[i]);
            });
    }
    for (const std::optional<Status>& result : results) EXPECT_TRUE(*result) << result->error();
    const testing::Finished found = secret_tool({"search", "--all"});
    std::istringstream lines(found.standard_output + found.standard_error);
    int items = 0;
    for (std::string line; std::getline(lines, line);) items += line.starts_with("[/") ? 1 : 0;
    EXPECT_EQ(items, 1) << found.standard_output << found.standard_error;
    EXPECT_NE(std::find(tokens.begin(), tokens.end(), stored()), tokens.end());
}

// Without a session bus there is no store to read: a failure, never "no token". The
// child is a fresh run of this test alone, which has not reached the bus before.
TEST(TokenStoreKeyringNoBus, ReadingFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto read_without_bus = [] {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvelin-bus", 1);
        auto token = invest::token::get(commands::system_keyring());
        if (token) std::_Exit(2);
        std::fprintf(stderr, "%s\n", token.error().c_str());
        std::_Exit(token.error() == "хранилище секретов недоступно: нет сеансовой шины" ? 0 : 1);
    };
    EXPECT_EXIT(read_without_bus(), ::testing::ExitedWithCode(0), "хранилище секретов недоступно: нет сеансовой шины");
}

}  // namespace
}  // namespace korvelin
