// The data folder reached through bind mounts: a stand runs in a mount namespace of its
// own where the data folder and a statement folder are mounted again elsewhere, and an
// export to the database or a kept statement through those mounts is refused; the
// database and the statement stay byte for byte as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/db_builder.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/statement_values.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "support/timing.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::map<std::string, std::string> files_below(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[entry.path().lexically_relative(root)] = testing::file_bytes(entry.path());
    return files;
}

// Binds each pair's first folder at its second, in a mount namespace of its own, then
// runs `then` there.
std::vector<std::string> in_namespace(const std::vector<std::pair<fs::path, fs::path>>& binds,
                                      const std::vector<std::string>& then) {
    std::string script;
    std::vector<std::string> arguments = {"-m", "--propagation", "private", "sh", "-c", "", "sh"};
    int n = 0;
    for (const auto& [from, to] : binds) {
        script += "mount --bind \"$" + std::to_string(n + 1) + "\" \"$" + std::to_string(n + 2) + "\" && ";
        arguments.push_back(from.string());
        arguments.push_back(to.string());
        n += 2;
    }
    // What follows the binds' folders is the command itself.
    arguments[5] = script + "shift " + std::to_string(n) + " && exec \"$@\"";
    arguments.insert(arguments.end(), then.begin(), then.end());
    return arguments;
}

TEST(ExportThroughMounts, TheDataFolderMountedElsewhereIsStillTheDataFolder) {
    testing::TempDir data;
    testing::TempDir out;
    {
        testing::TestLedger ledger(data.path());
        ledger.account("t-bank/main", "Основной", "40817810000000000001");
        ledger.op("40817810000000000001", day::from_ymd(2024, 5, 2), -10'000, "Оплата в SHOP001");
        ledger.flush();
    }
    const fs::path statements = data / "statement" / "t-bank" / "main";
    fs::create_directories(statements);
    testing::write_file(statements / "2024-05.pdf", "%PDF-1.4 kept statement");
    fs::create_directory(out / "bm_data");
    fs::create_directory(out / "bm_statement");
    const std::vector<std::pair<fs::path, fs::path>> binds = {{data / "data", out / "bm_data"},
                                                              {statements, out / "bm_statement"}};
    const std::vector<std::string> environment = testing::environment_without({"KORVELIN_DATA"});

    const testing::Finished probe = testing::run_program("/usr/bin/unshare", environment, {},
                                                         in_namespace(binds, {"/bin/true"}));
    if (probe.exit_code != 0)
        GTEST_SKIP() << "mount namespaces or bind mounts are refused here (" << probe.standard_error
                     << "): the data folder cannot be mounted elsewhere";

    testing::RunningProgram stand("/usr/bin/unshare", environment,
                                  in_namespace(binds, {KORVELIN_STAND, "--data", data.path().string()}));
    ASSERT_TRUE(stand.started());
    int id = 0;
    // What the data folder holds once the stand has started (its start writes the version
    // file and a backup).
    ASSERT_TRUE(stand.send(json{{"id", ++id}, {"cmd", "about"}, {"args", json::object()}}.dump()));
    while (std::optional<std::string> line = stand.next_line(testing::kHangGuard))
        if (json::parse(*line).value("id", json()) == id) break;
    std::map<std::string, std::string> before = files_below(data.path());
    // The figures kept beside the database are written whenever the stand's book is
    // built, on a thread of their own: not the export's.
    const auto without_kept_figures = [](std::map<std::string, std::string> files) {
        std::erase_if(files, [](const auto& file) { return file.first.starts_with("data/korvelin.db-figures"); });
        return files;
    };
    before = without_kept_figures(std::move(before));
    const auto exported = [&](const fs::path& path, bool table) {
        json args = {{"format", table ? "csv" : "journal"}, {"path", path.string()}};
        if (table) args["query"] = {{"start", "2024-01-01"}, {"end", "2024-12-31"}};
        EXPECT_TRUE(stand.send(json{{"id", ++id}, {"cmd", "export_books"}, {"args", args}}.dump()));
        while (std::optional<std::string> line = stand.next_line(testing::kHangGuard)) {
            const json answer = json::parse(*line);
            if (answer.value("id", json()) == id) return answer;
        }
        ADD_FAILURE() << "no answer: " << stand.standard_error();
        return json();
    };
    for (const fs::path& path : {out / "bm_data" / "korvelin.db", out / "bm_data" / "books.journal",
                                 out / "bm_statement" / "2024-05.pdf", out / "bm_statement" / "ops.csv"}) {
        for (const bool table : {false, true}) {
            const json answer = exported(path, table);
            EXPECT_EQ(answer.value("err", ""), "выгрузка не записана в " + path.string() + ": это папка данных программы")
                << answer;
        }
    }
    // Beside the mounts, the user's own folder takes it.
    const json beside = exported(out / "books.journal", false);
    EXPECT_TRUE(beside.contains("ok")) << beside;
    EXPECT_EQ(stand.finish(), 0) << stand.standard_error();
    EXPECT_EQ(without_kept_figures(files_below(data.path())), before);
    EXPECT_TRUE(fs::is_empty(out / "bm_data")) << "the mounts went with the namespace";
}

}  // namespace
}  // namespace korvelin
