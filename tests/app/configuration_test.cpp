// The program's one reading of its environment, and the clock of its context.
#include "bankfiles/table.hpp"
#include "context/configuration.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pdf/native/extract.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace ch = std::chrono;
namespace fs = std::filesystem;

using Variables = std::map<std::string, std::string, std::less<>>;

// Stands in for the process environment. The returned function refers to the map without copying
// it, so the map must outlive it. A variable set to an empty text is returned as found, and
// deciding what that means is left to the reader of the configuration.
context::Lookup lookup_in(const Variables& variables) {
    return [&variables](std::string_view name) -> std::optional<std::string> {
        // The map's transparent comparison, std::less<>, lets find take the string_view without
        // building a string.
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

// Each case sets the lower-ranking variables too, so the expected path shows which one won:
// KORVELIN_DATA, then APPDATA, XDG_DATA_HOME and HOME. Only KORVELIN_DATA names the folder itself;
// the others get the application's folder added beneath them.
TEST(Configuration, TheDataFolderFollowsTheEnvironment) {
    const fs::path cwd = fs::current_path();
    struct Case {
        std::string what;
        Variables variables;
        fs::path expected;
    };
    // A relative KORVELIN_DATA is accepted and resolved against the current folder, while a
    // relative APPDATA or XDG_DATA_HOME is passed over for the next variable. Resolving the dots
    // in "/books/old/../new/./" leaves the closing slash in place.
    const std::vector<Case> cases = {
        {"own folder, absolute",
         {{"KORVELIN_DATA", "/books"}, {"APPDATA", "/roaming"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}},
         "/books"},
        {"own folder, relative", {{"KORVELIN_DATA", "mydata"}, {"HOME", "/home/u"}}, cwd / "mydata"},
        {"own folder, dots resolved", {{"KORVELIN_DATA", "/books/old/../new/./"}, {"HOME", "/home/u"}}, "/books/new/"},
        {"own folder empty counts as absent",
         {{"KORVELIN_DATA", ""}, {"APPDATA", "/roaming"}, {"HOME", "/home/u"}},
         "/roaming/app.korvelin.desktop"},
        {"APPDATA",
         {{"APPDATA", "/roaming"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}},
         "/roaming/app.korvelin.desktop"},
        {"APPDATA relative is skipped",
         {{"APPDATA", "roaming"}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}},
         "/xdg/app.korvelin.desktop"},
        {"APPDATA empty is skipped",
         {{"APPDATA", ""}, {"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}},
         "/xdg/app.korvelin.desktop"},
        {"XDG_DATA_HOME", {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/app.korvelin.desktop"},
        {"XDG_DATA_HOME relative is skipped",
         {{"XDG_DATA_HOME", "xdg"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/app.korvelin.desktop"},
        {"home", {{"HOME", "/home/u"}}, "/home/u/.local/share/app.korvelin.desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const context::Context made = context::read_configuration(lookup_in(c.variables), pdf::native::read_in_process, bankfiles::read_table_in_process);
        // Compared as text, since comparing paths would overlook differences such as a doubled
        // separator.
        EXPECT_EQ(made.data.root.string(), c.expected.string());
        EXPECT_EQ(made.data.database, made.data.root / "data" / "korvelin.db");
    }
}

// The account's home differs between machines, so only the fixed end of the path and its being
// absolute are checked.
TEST(Configuration, WithoutHomeVariableUsesTheAccountsHome) {
    const Variables none;
    const fs::path dir = context::data_root(lookup_in(none));
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_EQ(dir.filename(), "app.korvelin.desktop");
    EXPECT_EQ(dir.parent_path().filename(), "share");
}

TEST(Configuration, OnlyExactlyOneSwitchesTheAnonymisedDisplayOn) {
    struct Case {
        std::optional<std::string> value;
        view::Display expected;
    };
    // Spaces are not trimmed and no other word counts as yes. The unset and the empty value are
    // separate cases.
    const std::vector<Case> cases = {{std::nullopt, view::Display::plain}, {"1", view::Display::anonymised},
                                     {"0", view::Display::plain},          {"", view::Display::plain},
                                     {"1 ", view::Display::plain},         {"true", view::Display::plain},
                                     {" 1", view::Display::plain},         {"11", view::Display::plain},
                                     {"yes", view::Display::plain}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        Variables variables{{"KORVELIN_DATA", "/books"}};
        // An unset value adds no entry at all, so the lookup gives nullopt and not an empty text.
        if (c.value) variables.emplace("KORVELIN_ANON", *c.value);
        EXPECT_EQ(context::read_configuration(lookup_in(variables), pdf::native::read_in_process, bankfiles::read_table_in_process).display, c.expected);
    }
}

TEST(Configuration, ReadingCreatesNothing) {
    testing::TempDir dir;
    const Variables variables{{"KORVELIN_DATA", (dir / "new").string()}, {"HOME", dir.path().string()}};
    const context::Context made = context::read_configuration(lookup_in(variables), pdf::native::read_in_process, bankfiles::read_table_in_process);
    EXPECT_EQ(made.data.root, dir / "new");
    // The home folder is read from HOME even when KORVELIN_DATA already decides the data folder.
    EXPECT_EQ(made.home, dir.path().string());
    EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(ContextClock, AFixedDayIsTodayAndItsMidnightIsNow) {
    context::Context fixed = context::over_folder("/books", pdf::native::read_in_process, bankfiles::read_table_in_process);
    fixed.today = day::from_ymd(2025, 3, 5);
    EXPECT_EQ(context::today(fixed), day::from_ymd(2025, 3, 5));
    // Both clocks give 00:00 of the fixed day, with no time zone offset between them, so results
    // do not depend on where the test runs.
    EXPECT_EQ(context::now_utc(fixed), ch::sys_days{day::from_ymd(2025, 3, 5)});
    EXPECT_EQ(context::now_local(fixed), ch::local_days{day::from_ymd(2025, 3, 5)});
}

TEST(ContextClock, UnfixedTodayIsTheLocalDay) {
    const context::Context wall = context::over_folder("/books", pdf::native::read_in_process, bankfiles::read_table_in_process);
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0.
    const Day expected = day::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    // This is read after the expected day, so it can only be the same day or the next one.
    const Day got = context::today(wall);
    // Midnight may pass between the two readings.
    EXPECT_TRUE(got == expected || got == day::add_days(expected, 1));
    // The clock is read again here, after got, so it too may have passed into the next day.
    EXPECT_TRUE(ch::floor<ch::days>(context::now_local(wall)) == ch::local_days{got} ||
                ch::floor<ch::days>(context::now_local(wall)) == ch::local_days{day::add_days(got, 1)});
}

}  // namespace
}  // namespace korvelin
