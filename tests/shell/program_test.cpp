// The built program itself: without a display it says why and ends with code 101.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

TEST(ShellProgram, WithoutADisplayEndsWithCode101) {
    korvelin::testing::TempDir data;
    std::vector<std::string> environment =
        testing::environment_without({"DISPLAY", "WAYLAND_DISPLAY", "KORVELIN_DATA"});
    environment.push_back("KORVELIN_DATA=" + data.path().string());

    testing::Finished finished = testing::run_program(KORVELIN_PROGRAM, environment);
    EXPECT_EQ(finished.exit_code, 101) << finished.standard_error;
    EXPECT_TRUE(finished.standard_error.starts_with("приложение не запустилось: ")) << finished.standard_error;
    EXPECT_EQ(finished.standard_error.back(), '\n');
}

}  // namespace
}  // namespace korvelin
