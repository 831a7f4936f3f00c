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
        {.what = "own folder, absolute", .korvelin_data = "/books", .appdata = "/roaming", .xdg_data_home = "/xdg",
         .home = "/home/u", .expected = "/books"},
        {.what = "own folder, relative", .korvelin_data = "mydata", .appdata = nullptr, .xdg_data_home = nullptr,
         .home = "/home/u", .expected = cwd / "mydata"},
        {.what = "own folder, dots resolved", .korvelin_data = "/books/old/../new/./", .appdata = nullptr,
         .xdg_data_home = nullptr, .home = "/home/u", .expected = "/books/new/"},
        {.what = "own folder empty counts as absent", .korvelin_data = "", .appdata = "/roaming",
         .xdg_data_home = nullptr, .home = "/home/u", .expected = "/roaming/app.korvelin.desktop"},
        {.what = "APPDATA", .korvelin_data = nullptr, .appdata = "/roaming", .xdg_data_home = "/xdg", .home = "/home/u",
         .expected = "/roaming/app.korvelin.desktop"},
        {.what = "APPDATA relative is skipped", .korvelin_data = nullptr, .appdata = "roaming", .xdg_data_home = "/xdg",
         .home = "/home/u", .expected = "/xdg/app.korvelin.desktop"},
        {.what = "APPDATA empty is skipped", .korvelin_data = nullptr, .appdata = "", .xdg_data_home = "/xdg",
         .home = "/home/u", .expected = "/xdg/app.korvelin.desktop"},
        {.what = "XDG_DATA_HOME", .korvelin_data = nullptr, .appdata = nullptr, .xdg_data_home = "/xdg",
         .home = "/home/u", .expected = "/xdg/app.korvelin.desktop"},
        {.what = "XDG_DATA_HOME relative is skipped", .korvelin_data = nullptr, .appdata = nullptr,
         .xdg_data_home = "xdg", .home = "/home/u", .expected = "/home/u/.local/share/app.korvelin.desktop"},
        {.what = "home", .korvelin_data = nullptr, .appdata = nullptr, .xdg_data_home = nullptr, .home = "/home/u",
         .expected = "/home/u/.local/share/app.korvelin.desktop"},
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
