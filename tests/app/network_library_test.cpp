// The network library is loaded by the first transfer, not with the program: a program
// that never reaches the network runs where it cannot be loaded, and one that does reach it
// is told why it failed, in Russian, instead of the program not starting at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

class NetworkLibrary : public ::testing::Test {
protected:
    NetworkLibrary() {
        // Found before the system's copy, and no library at all.
        std::filesystem::create_directories(libraries_.path());
        std::ofstream(libraries_.path() / "libcurl.so.4") << "not a library";
        std::filesystem::create_directories(data_.path());
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA", "LD_LIBRARY_PATH"});
        environment.push_back("LD_LIBRARY_PATH=" + libraries_.path().string());
        return environment;
    }

    testing::TempDir libraries_;
    testing::TempDir data_;
};

TEST_F(NetworkLibrary, AProgramThatStaysOfflineRunsWithoutIt) {
    const std::string call =
        R"({"id":1,"cmd":"operations","args":{"query":{"start":"2024-03-01","end":"2024-03-31"}}})"
        "\n";
    const testing::Finished finished = testing::run_program(KORVELIN_STAND, environment(), call, {"--data", data_.path().string()});
    ASSERT_EQ(finished.exit_code, 0) << finished.standard_error;
    const json answer = json::parse(finished.standard_output.substr(0, finished.standard_output.find('\n')));
    EXPECT_EQ(answer.at("ok").at("total"), 0) << answer;
}

TEST_F(NetworkLibrary, TheFirstTransferSaysWhyItCannotBeMade) {
    const std::filesystem::path target = data_.path() / "korvelin";
    std::ofstream(target) << "the running program";
    const testing::Finished finished = testing::run_program(
        KORVELIN_INSTALL_UPDATE, environment(), "",
        {"https://127.0.0.1:9/feed.json", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", "", target.string(), "1.0.0"});
    ASSERT_EQ(finished.exit_code, 0) << finished.standard_error;
    const json said = json::parse(finished.standard_output, nullptr, false);
    ASSERT_TRUE(said.is_object()) << finished.standard_output << finished.standard_error;
    EXPECT_NE(said.value("answer", std::string()).find("сеть: библиотека libcurl не загружается"), std::string::npos)
        << said;
}

}  // namespace
}  // namespace korvelin
