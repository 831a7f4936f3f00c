// Start-up before the window: the previous version, the database made ready, and a
// failure reported once and kept for `about` while the program goes on to its window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/version.hpp"
#include "commands/about.hpp"
#include "startup.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "store/schema_text.hpp"
#include "support/captured_output.hpp"
#include "support/db_builder.hpp"
#include "support/run_program.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

// A data folder of its own, and what start-up wrote to its diagnostics.
class Startup : public ::testing::Test {
protected:
    std::string start() {
        return testing::captured_output(
            [this](std::FILE* diagnostics) { main::start_up(context_, testing::write_key(), diagnostics); });
    }

    void write_version(const std::string& text) {
        fs::create_directories(data_.path() / "data");
        std::ofstream(data_.path() / "data" / "app-version", std::ios::binary) << text;
    }

    std::string version_file() {
        std::ifstream in(data_.path() / "data" / "app-version", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
};

TEST_F(Startup, FirstStartCreatesTheDatabaseWithoutAPreviousVersion) {
    EXPECT_EQ(start(), "");
    EXPECT_EQ(main::previous_version(), std::nullopt);
    EXPECT_EQ(main::startup_error(), std::nullopt);
    ASSERT_TRUE(fs::exists(context_.data.database));
    EXPECT_EQ(testing::user_version(context_.data.database), static_cast<std::int64_t>(store::schema::kSchemaVersion));
    EXPECT_EQ(version_file(), kVersion);
}

TEST_F(Startup, SameVersionWithALineBreakIsNoPreviousVersion) {
    write_version(std::string(kVersion) + "\n");
    EXPECT_EQ(start(), "");
    EXPECT_EQ(main::previous_version(), std::nullopt);
    EXPECT_EQ(main::startup_error(), std::nullopt);
}

TEST_F(Startup, OlderVersionIsKeptAlthoughTheFileIsRewritten) {
    testing::make_db_at_version(data_.path() / "data" / "korvelin.db", store::schema::kSchemaVersion);
    write_version("1.21.0");
    EXPECT_EQ(start(), "");
    EXPECT_EQ(main::previous_version(), "1.21.0");
    EXPECT_EQ(version_file(), kVersion);
    // The upgrade was backed up first.
    EXPECT_FALSE(fs::is_empty(data_.path() / "data" / "backups"));
    state::AppState state{context_.data.database, context_.opener};
    EXPECT_EQ(commands::about(commands::App{.context = context_, .state = state, .emit = {}}).previous_version, "1.21.0");

    // The next start of the same version has none.
    EXPECT_EQ(start(), "");
    EXPECT_EQ(main::previous_version(), std::nullopt);
}

TEST_F(Startup, NewerDatabaseIsReportedOnceAndKeptWithoutThePrefix) {
    testing::make_db_at_version(data_.path() / "data" / "korvelin.db", store::schema::kSchemaVersion + 1);
    const std::string newer = store::schema::newer_version_text(store::schema::kSchemaVersion + 1);
    EXPECT_EQ(start(), "база не подготовлена: " + newer + "\n");
    EXPECT_EQ(main::startup_error(), newer);
    state::AppState state{context_.data.database, context_.opener};
    EXPECT_EQ(commands::about(commands::App{.context = context_, .state = state, .emit = {}}).startup_error, newer);
    // Nothing was migrated down or over.
    EXPECT_EQ(testing::user_version(context_.data.database), store::schema::kSchemaVersion + 1);
}

TEST_F(Startup, FailingVersionRecordSkipsOpeningTheDatabase) {
    // A folder where the version file belongs: it can be neither read nor written.
    fs::create_directories(data_.path() / "data" / "app-version");
    const std::string diagnostics = start();
    ASSERT_TRUE(main::startup_error().has_value());
    EXPECT_TRUE(main::startup_error()->starts_with("версия приложения: ")) << *main::startup_error();
    EXPECT_EQ(diagnostics, "база не подготовлена: " + *main::startup_error() + "\n");
    EXPECT_FALSE(fs::exists(context_.data.database)) << "the database was opened after the version record failed";
}

TEST_F(Startup, LegacyRegistryFileIsMovedIntoTheDatabase) {
    fs::create_directories(context_.data.statements);
    std::ofstream(context_.data.registry_json) << R"({"parties": [{"label": "Сторона", "aliases": ["x"]}]})";
    EXPECT_EQ(start(), "");
    EXPECT_EQ(main::startup_error(), std::nullopt);
    EXPECT_FALSE(fs::exists(context_.data.registry_json));
    EXPECT_TRUE(fs::exists(context_.data.registry_json.string() + ".migrated"));
}

// The whole program: the failure is told once, and start-up still goes on to the window
// (which cannot open here, for want of a display).
TEST(StartupProgram, NewerDatabaseStillReachesTheWindow) {
    testing::TempDir data;
    testing::make_db_at_version(data.path() / "data" / "korvelin.db", store::schema::kSchemaVersion + 1);
    std::vector<std::string> environment =
        testing::environment_without({"DISPLAY", "WAYLAND_DISPLAY", "KORVELIN_DATA"});
    environment.push_back("KORVELIN_DATA=" + data.path().string());

    testing::Finished finished = testing::run_program(KORVELIN_PROGRAM, environment);
    const std::string prepared = "база не подготовлена: " + store::schema::newer_version_text(store::schema::kSchemaVersion + 1) + "\n";
    EXPECT_EQ(finished.exit_code, 101) << finished.standard_error;
    ASSERT_TRUE(finished.standard_error.starts_with(prepared)) << finished.standard_error;
    EXPECT_TRUE(finished.standard_error.substr(prepared.size()).starts_with("приложение не запустилось: "))
        << finished.standard_error;
    EXPECT_EQ(finished.standard_error.find("база не подготовлена", 1), std::string::npos) << "reported twice";
}

}  // namespace
}  // namespace korvelin
