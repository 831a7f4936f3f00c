// The web processes paint on the processor only where the program reaches no GPU, and a
// choice the user made in the environment stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "shell/painting.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Leaves a file holding one newline. The folder must already exist, and a failed open goes
// unreported here.
void touch(const std::filesystem::path& path) { std::ofstream(path).put('\n'); }

// Copies the value, since a pointer from getenv may not outlive the next change of the variable;
// nullopt keeps unset apart from set but empty.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(Painting, OnlyARenderNodeTheProcessMayOpenCountsAsAGpu) {
    struct Case {
        const char* what;
        std::vector<const char*> files;
        bool gpu;
    };
    // The nodes are plain files, so the true case rests on the name and on being openable, not on
    // a real device.
    const std::vector<Case> cases = {
        {"empty folder", {}, false},
        {"display node only", {"card0"}, false},
        {"render node", {"card0", "renderD128"}, true},
    };
    for (const Case& c : cases) {
        TempDir dri;
        for (const char* file : c.files) touch(dri / file);
        EXPECT_EQ(shell::reaches_gpu(dri.path()), c.gpu) << c.what;
    }
    TempDir missing;
    EXPECT_FALSE(shell::reaches_gpu(missing / "dri")) << "no folder at all";
}

TEST(Painting, ProcessorPaintingIsChosenWithoutAGpuAndTheUsersValueStands) {
    TempDir no_gpu;
    TempDir gpu;
    touch(gpu / "renderD128");
    {
        // Cleared first, because choose_painting writes to this process's own environment and a
        // value already there would stand.
        ScopedEnv unset(kCpuPainting, nullptr);
        shell::choose_painting(no_gpu.path());
        EXPECT_EQ(env(kCpuPainting), "1");
    }
    {
        ScopedEnv unset(kCpuPainting, nullptr);
        shell::choose_painting(gpu.path());
        EXPECT_EQ(env(kCpuPainting), std::nullopt);
    }
    {
        // With no GPU the choice would be "1", so a user's "0" shows any overwriting.
        ScopedEnv users(kCpuPainting, "0");
        shell::choose_painting(no_gpu.path());
        EXPECT_EQ(env(kCpuPainting), "0");
    }
}

}  // namespace
}  // namespace korvelin
