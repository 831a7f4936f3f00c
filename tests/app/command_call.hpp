#pragma once
// Calling commands in tests: through the router, as the window does, and waiting for the
// answer on the test's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "commands/app.hpp"
#include "router.hpp"
#include "support/timing.hpp"

namespace korvelin::testing {

// The command's answer, or "handled: false" when the router refused the name.
struct RoutedCall {
    bool handled = false;
    Result<std::string> answer = fail("no answer");
};

inline RoutedCall route(const commands::App& app, std::string_view name, std::string args = "{}") {
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    std::future<Result<std::string>> answered = promise->get_future();
    RoutedCall call;
    call.handled = main::invoke_handler(app, name, std::move(args),
                                        [promise](Result<std::string> r) { promise->set_value(std::move(r)); });
    if (!call.handled) return call;
    if (answered.wait_for(testing::kHangGuard) != std::future_status::ready) {
        ADD_FAILURE() << "no answer to " << name;
        return call;
    }
    call.answer = answered.get();
    return call;
}

// The answer of a command known to exist.
inline Result<std::string> call_command(const commands::App& app, std::string_view name, std::string args = "{}") {
    RoutedCall call = route(app, name, std::move(args));
    EXPECT_TRUE(call.handled) << name;
    return std::move(call.answer);
}

}  // namespace korvelin::testing
