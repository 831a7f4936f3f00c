#pragma once
// The stand kept running beside a test and asked as the page asks, one call at a time:
// started as given (the stand itself, or a program that starts it, a namespace's say).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/running_program.hpp"
#include "support/timing.hpp"

namespace korvelin::testing {

class StandSession {
public:
    StandSession(const std::filesystem::path& program, const std::vector<std::string>& environment,
                 const std::vector<std::string>& arguments)
        : stand_(program, environment, arguments) {}

    bool started() const { return stand_.started(); }
    pid_t pid() const { return stand_.pid(); }

    // The answer to one call; null, the test failed, when none came.
    nlohmann::json ask(const std::string& command, const nlohmann::json& args) {
        EXPECT_TRUE(stand_.send(nlohmann::json{{"id", ++id_}, {"cmd", command}, {"args", args}}.dump()));
        while (std::optional<std::string> line = stand_.next_line(kHangGuard)) {
            const nlohmann::json answer = nlohmann::json::parse(*line);
            if (answer.value("id", nlohmann::json()) == id_) return answer;
        }
        ADD_FAILURE() << "no answer: " << stand_.standard_error();
        return nlohmann::json();
    }

    int finish() { return stand_.finish(); }
    std::string standard_error() const { return stand_.standard_error(); }

private:
    RunningProgram stand_;
    int id_ = 0;
};

}  // namespace korvelin::testing
