#pragma once
// Commands' answers recorded as their size and digest: each asked again of a program,
// with the display the record names, must answer every byte as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha256.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"

namespace korvelin::testing {

struct Recorded {
    std::string cmd;
    nlohmann::json args;
    const char* anon;  // KORVELIN_ANON
    std::size_t size;  // bytes of the answer
    std::string sha256;
};

inline void expect_as_recorded(commands::App& app, const std::vector<Recorded>& recorded) {
    for (const Recorded& r : recorded) {
        // The display as the program settles it from KORVELIN_ANON.
        app.context.display = std::string_view(r.anon) == "1" ? view::Display::anonymised : view::Display::plain;
        const std::string args = r.args.dump();
        SCOPED_TRACE(r.cmd + " " + args + " anon=" + r.anon);
        Result<std::string> answer = call_command(app, r.cmd, args);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(answer->size(), r.size);
        EXPECT_EQ(sha256::hex_of(*answer), r.sha256);
    }
}

}  // namespace korvelin::testing
