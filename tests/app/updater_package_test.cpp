// A program file the package manager owns (its list of the package's files names it) is
// never replaced by the self-update: the release is still told of, the installation is
// refused before anything is downloaded or written, even where the folder is writable (as
// root), and no leftover sweep runs beside it. Each test has its own package database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command_call.hpp"
#include "commands/update.hpp"
#include "program_updater.hpp"
#include "support/without_root_override.hpp"
#include "updater_fixture.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kRefusal =
    "обновление не установлено: Корвелин установлен пакетом korvelin-app: обновите его через менеджер пакетов";

std::string new_program() { return "#!/bin/sh\necho new\n"; }

// A package database whose list of korvelin-app's files holds `lines`.
fs::path package_database(const fs::path& where, const std::vector<std::string>& lines) {
    const fs::path admindir = where / "dpkg";
    fs::create_directories(admindir / "info");
    std::ofstream list(admindir / "info" / "korvelin-app.list");
    for (const std::string& line : lines) list << line << "\n";
    return admindir;
}

void plant_leftover(const fs::path& folder) { std::ofstream(folder / ".korvelin.new-abc") << "#!/bin/sh\necho half"; }

TEST(UpdaterPackage, ProgramAPackageOwnsIsNeverReplaced) {
    struct Case {
        const char* what;
        // The lines of the package's list, given the program's path and the test's folder.
        std::function<std::vector<std::string>(const fs::path& program, const fs::path& dir)> listed;
        bool read_only_folder = false;
    };
    const Case cases[] = {
        {"listed by its path", [](const fs::path& program, const fs::path&) {
             return std::vector<std::string>{"/.", "/usr", "/usr/bin", program.string(), "/usr/share/doc/korvelin-app"};
         }},
        {"listed through a linked folder",
         [](const fs::path& program, const fs::path& dir) {
             fs::create_directory_symlink(program.parent_path(), dir / "linked-bin");
             return std::vector<std::string>{(dir / "linked-bin" / program.filename()).string()};
         }},
        // Not writable for a user; the package's refusal still comes first.
        {"listed, in a folder nobody may write",
         [](const fs::path& program, const fs::path&) { return std::vector<std::string>{program.string()}; }, true},
    };
    for (const Case& c : cases) {
        testing::UpdaterFixture f;
        f.feed.offer("1.23.0", "- новое", {.bytes = new_program()});
        const fs::path folder = f.program.parent_path();
        plant_leftover(folder);
        f.updater->settings.package_admindir = package_database(f.dir.path(), c.listed(f.program, f.dir.path()));

        Result<std::string> offered = testing::call_command(f.app, "update_check");
        ASSERT_TRUE(offered) << c.what << ": " << offered.error();
        EXPECT_EQ(json::parse(*offered), json({{"version", "1.23.0"}, {"notes", "- новое"}})) << c.what;

        // Root may write any folder, a user not this one: the refusal comes before either.
        if (c.read_only_folder) fs::permissions(folder, fs::perms(0555));
        const Status installed = [&] {
            if (!c.read_only_folder) return commands::update_install(f.app);
            testing::WithoutRootOverride obey_modes;
            return commands::update_install(f.app);
        }();
        fs::permissions(folder, fs::perms(0755));
        ASSERT_FALSE(installed) << c.what;
        EXPECT_EQ(installed.error(), kRefusal) << c.what;
        EXPECT_EQ(f.program_bytes(), f.old_program) << c.what;
        EXPECT_EQ(f.leftovers(), std::vector<std::string>{".korvelin.new-abc"}) << c.what;
        EXPECT_EQ(f.restarts, 0) << c.what;
        // Two manifests, no package: nothing was downloaded.
        EXPECT_EQ(f.feed.targets(), (std::vector<std::string>{"/korvelin/latest.json", "/korvelin/latest.json"}))
            << c.what;
    }
}

// A package installed on the machine does not hold back a copy of the user's own: its
// list names other files.
TEST(UpdaterPackage, UsersOwnCopyBesideAPackageStillUpdates) {
    testing::UpdaterFixture f;
    f.feed.offer("1.23.0", std::nullopt, {.bytes = new_program()});
    f.updater->settings.package_admindir = package_database(f.dir.path(), {"/usr/bin/korvelin", "/usr/bin"});
    const Status installed = commands::update_install(f.app);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(f.program_bytes(), new_program());
    EXPECT_EQ(f.restarts, 1);
}

// The start removes a killed installation's leftovers beside a program of the user's, and
// leaves the folder of a packaged one alone.
TEST(UpdaterPackage, StartSweepsOnlyBesideAProgramNoPackageOwns) {
    for (const bool packaged : {false, true}) {
        testing::TempDir dir;
        const fs::path program = dir.path() / "bin" / "korvelin";
        fs::create_directories(program.parent_path());
        std::ofstream(program) << "#!/bin/sh\necho old\n";
        plant_leftover(program.parent_path());
        const fs::path admindir =
            package_database(dir.path(), packaged ? std::vector<std::string>{program.string()}
                                                  : std::vector<std::string>{"/usr/bin/korvelin"});

        const std::shared_ptr<shell::Updater> updater = main::updater_of_program(program, {"korvelin"}, admindir);
        ASSERT_NE(updater, nullptr);
        EXPECT_EQ(updater->settings.target, program);
        EXPECT_EQ(updater->settings.package_admindir, admindir);
        EXPECT_EQ(fs::exists(program.parent_path() / ".korvelin.new-abc"), packaged) << "packaged: " << packaged;
    }
}

// Without the package database (no dpkg here), or with no list of the package in it,
// nothing is owned.
TEST(UpdaterPackage, NoListMeansNoPackage) {
    testing::TempDir dir;
    const fs::path program = dir.path() / "korvelin";
    std::ofstream(program) << "x";
    EXPECT_FALSE(shell::owned_by_package(program, dir.path() / "no-dpkg"));
    fs::create_directories(dir.path() / "dpkg" / "info");
    EXPECT_FALSE(shell::owned_by_package(program, dir.path() / "dpkg"));
    EXPECT_TRUE(shell::owned_by_package(program, package_database(dir.path(), {program.string()})));
}

}  // namespace
}  // namespace korvelin
