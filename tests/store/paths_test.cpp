#include "store/paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, FollowsTheEnvironment) {
    const fs::path cwd = fs::current_path();
    struct Case {
        std::string what;
        const char* korvelin_data;
        const char* appdata;
        const char* xdg_data_home;
        const char* home;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"own folder, absolute", "/books", "/roaming", "/xdg", "/home/u", "/books"},
        {"own folder, relative", "mydata", nullptr, nullptr, "/home/u", cwd / "mydata"},
        {"own folder, dots resolved", "/books/old/../new/./", nullptr, nullptr, "/home/u", "/books/new/"},
        {"own folder empty counts as absent", "", "/roaming", nullptr, "/home/u", "/roaming/app.korvelin.desktop"},
        {"APPDATA", nullptr, "/roaming", "/xdg", "/home/u", "/roaming/app.korvelin.desktop"},
        {"APPDATA relative is skipped", nullptr, "roaming", "/xdg", "/home/u", "/xdg/app.korvelin.desktop"},
        {"APPDATA empty is skipped", nullptr, "", "/xdg", "/home/u", "/xdg/app.korvelin.desktop"},
        {"XDG_DATA_HOME", nullptr, nullptr, "/xdg", "/home/u", "/xdg/app.korvelin.desktop"},
        {"XDG_DATA_HOME relative is skipped", nullptr, nullptr, "xdg", "/home/u",
         "/home/u/.local/share/app.korvelin.desktop"},
        {"home", nullptr, nullptr, nullptr, "/home/u", "/home/u/.local/share/app.korvelin.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScopedEnv own("KORVELIN_DATA", c.korvelin_data);
        testing::ScopedEnv appdata("APPDATA", c.appdata);
        testing::ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
        testing::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(store::data_dir().string(), c.expected.string());
    }
}

TEST(DataFolder, WithoutHomeVariableUsesTheAccountsHome) {
    testing::ScopedEnv own("KORVELIN_DATA", nullptr);
    testing::ScopedEnv appdata("APPDATA", nullptr);
    testing::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    testing::ScopedEnv home("HOME", nullptr);
    fs::path dir = store::data_dir();
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_EQ(dir.filename(), "app.korvelin.desktop");
    EXPECT_EQ(dir.parent_path().filename(), "share");
}

TEST(DataFolder, PathsUnderTheFolder) {
    testing::ScopedEnv own("KORVELIN_DATA", "/books");
    EXPECT_EQ(store::db_path(), fs::path("/books/data/korvelin.db"));
    EXPECT_EQ(store::statement_dir(), fs::path("/books/statement"));
    EXPECT_EQ(store::inbox_dir(), fs::path("/books/statement/inbox"));
    EXPECT_EQ(store::registry_json_path(), fs::path("/books/statement/registry.json"));
}

TEST(DataFolder, ChangedEnvironmentCountsAtTheNextCall) {
    testing::TempDir a;
    testing::TempDir b;
    {
        testing::ScopedEnv own("KORVELIN_DATA", a.path().c_str());
        EXPECT_EQ(store::data_dir(), a.path());
    }
    testing::ScopedEnv own("KORVELIN_DATA", b.path().c_str());
    EXPECT_EQ(store::data_dir(), b.path());
    EXPECT_FALSE(fs::exists(b / "data"));  // nothing is created
}

}  // namespace
}  // namespace korvelin
