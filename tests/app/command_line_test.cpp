// The program's command line, run with no display and no data folder: --version and
// --help answer on standard output, a wrong argument is refused with the help on standard
// error and code 2, and none of them makes the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/version.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

struct Ran {
    testing::Finished finished;
    std::vector<std::string> left_in_home;  // what the run left in the empty home folder
};

// The program with `home` as its home folder and nothing that names a data folder, or with
// KORVELIN_DATA naming `data`.
Ran run(const fs::path& home, const std::vector<std::string>& arguments, const std::string& data = {}) {
    std::vector<std::string> environment = testing::environment_without(
        {"DISPLAY", "WAYLAND_DISPLAY", "KORVELIN_DATA", "APPDATA", "XDG_DATA_HOME", "HOME"});
    environment.push_back("HOME=" + home.string());
    if (!data.empty()) environment.push_back("KORVELIN_DATA=" + data);
    Ran ran{.finished = testing::run_program(KORVELIN_PROGRAM, environment, "", arguments), .left_in_home = {}};
    for (const auto& entry : fs::recursive_directory_iterator(home)) ran.left_in_home.push_back(entry.path().string());
    return ran;
}

std::string help_for(const fs::path& data_folder) {
    return std::string(kDescription) + ", версия " + kVersion +
           ".\n\n"
           "Запуск: korvelin [--help | --version]\n"
           "Без параметров открывает окно программы.\n\n"
           "Параметры:\n"
           "  --help     показать эту справку и выйти\n"
           "  --version  показать версию и выйти\n\n"
           "Папка данных: " +
           data_folder.string() +
           "\n"
           "  (KORVELIN_DATA, если задана; иначе app.korvelin.desktop в APPDATA, XDG_DATA_HOME или ~/.local/share)\n"
           "KORVELIN_ANON=1 скрывает имена, номера карт и телефоны.\n";
}

TEST(CommandLine, AnswersWithoutADisplayOrTheDataFolder) {
    testing::TempDir home;
    const std::string help = help_for(home.path() / ".local" / "share" / "app.korvelin.desktop");
    const std::string version = std::string(kProductName) + " " + kVersion + "\n";
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"--version"}, 0, version, ""},
        {{"--help"}, 0, help, ""},
        {{"--help", "--version"}, 0, help, ""},
        {{"--version", "--help"}, 0, version, ""},
        {{"--bogus"}, 2, "", "неизвестный параметр: --bogus\n\n" + help},
        {{"-h"}, 2, "", "неизвестный параметр: -h\n\n" + help},
        {{"--version="}, 2, "", "неизвестный параметр: --version=\n\n" + help},
        {{"--version", "statement.pdf"}, 2, "", "неизвестный параметр: statement.pdf\n\n" + help},
    };
    for (const Case& c : cases) {
        const Ran ran = run(home.path(), c.arguments);
        const std::string asked = c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments.back() : "");
        EXPECT_EQ(ran.finished.exit_code, c.code) << asked << ": " << ran.finished.standard_error;
        EXPECT_EQ(ran.finished.standard_output, c.out) << asked;
        EXPECT_EQ(ran.finished.standard_error, c.err) << asked;
        EXPECT_EQ(ran.left_in_home, std::vector<std::string>{}) << asked;
    }
}

TEST(CommandLine, HelpNamesTheDataFolderOfKorvelinData) {
    testing::TempDir home;
    testing::TempDir dir;
    const fs::path data = dir.path() / "данные";
    const Ran ran = run(home.path(), {"--help"}, data.string());
    EXPECT_EQ(ran.finished.exit_code, 0) << ran.finished.standard_error;
    EXPECT_EQ(ran.finished.standard_output, help_for(data));
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(ran.left_in_home, std::vector<std::string>{});
}

}  // namespace
}  // namespace korvelin
