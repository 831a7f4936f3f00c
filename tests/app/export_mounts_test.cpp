// The data folder reached through bind mounts and through FUSE views: a stand runs in a
// mount namespace of its own where the data folder and a statement folder are mounted
// again elsewhere, and an export to the database, a backup or a kept statement through
// those mounts is refused; the data folder stays byte for byte as it was and the next
// start opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "stand_session.hpp"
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

// The figures kept beside the database are written whenever the stand's book is built,
// on a thread of their own: not the export's.
std::map<std::string, std::string> without_kept_figures(std::map<std::string, std::string> files) {
    std::erase_if(files, [](const auto& file) { return file.first.starts_with("data/korvelin.db-figures"); });
    return files;
}

// A data folder with one account's operations and a kept statement, under `data`.
void make_data_folder(const fs::path& data) {
    testing::TestLedger ledger(data);
    ledger.account("t-bank/main", "Основной", "40817810000000000001");
    ledger.op("40817810000000000001", day::from_ymd(2024, 5, 2), -10'000, "Оплата в SHOP001");
    ledger.flush();
    const fs::path statements = data / "statement" / "t-bank" / "main";
    fs::create_directories(statements);
    testing::write_file(statements / "2024-05.pdf", "%PDF-1.4 kept statement");
}

// The stand started in a mount namespace made by `arguments`, asked as the page asks.
class StandInNamespace : public testing::StandSession {
public:
    explicit StandInNamespace(const std::vector<std::string>& arguments)
        : StandSession("/usr/bin/unshare", testing::environment_without({"KORVELIN_DATA"}), arguments) {}

    json exported(const fs::path& path, bool table) {
        json args = {{"format", table ? "csv" : "journal"}, {"path", path.string()}};
        if (table) args["query"] = {{"start", "2024-01-01"}, {"end", "2024-12-31"}};
        return ask("export_books", args);
    }
};

TEST(ExportThroughMounts, TheDataFolderMountedElsewhereIsStillTheDataFolder) {
    testing::TempDir data;
    testing::TempDir out;
    make_data_folder(data.path());
    const fs::path statements = data / "statement" / "t-bank" / "main";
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

    StandInNamespace stand(in_namespace(binds, {KORVELIN_STAND, "--data", data.path().string()}));
    ASSERT_TRUE(stand.started());
    // What the data folder holds once the stand has started (its start writes the version
    // file and a backup).
    stand.ask("about", json::object());
    const std::map<std::string, std::string> before = without_kept_figures(files_below(data.path()));
    const auto exported = [&](const fs::path& path, bool table) { return stand.exported(path, table); };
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

// A FUSE view of a folder (bindfs, as sshfs or a second mount of a share would) reports a
// device of its own and the files' own inodes or none: no identity tells the data folder
// there. What the files hold does: the database, a backup and a kept statement reached
// through views are refused and stay as they were; the export's own earlier journal
// through the same view is replaced; the next start opens the books.
TEST(ExportThroughMounts, AFuseViewOfTheDataFolderReplacesNothingOfIt) {
    testing::TempDir data;
    testing::TempDir out;
    make_data_folder(data.path());
    const fs::path statements = data / "statement" / "t-bank" / "main";
    fs::create_directory(out / "fv_data");
    fs::create_directory(out / "fv_statement");
    // Each view mounted over its folder; the command runs with both and they go after it.
    const auto in_views = [&](const std::vector<std::string>& then) {
        std::vector<std::string> arguments = {
            "-m", "--propagation", "private", "sh", "-c",
            "bindfs --no-allow-other \"$1\" \"$2\" && bindfs --no-allow-other \"$3\" \"$4\" || exit 99; "
            "a=\"$2\"; b=\"$4\"; shift 4; \"$@\"; s=$?; fusermount -u \"$a\"; fusermount -u \"$b\"; exit $s",
            "sh", (data / "data").string(), (out / "fv_data").string(), statements.string(),
            (out / "fv_statement").string()};
        arguments.insert(arguments.end(), then.begin(), then.end());
        return arguments;
    };
    const testing::Finished probe = testing::run_program(
        "/usr/bin/unshare", testing::environment_without({"KORVELIN_DATA"}), {}, in_views({"/bin/true"}));
    if (probe.exit_code != 0)
        GTEST_SKIP() << "FUSE or mount namespaces are refused here (" << probe.standard_error
                     << "): no view of the data folder can be mounted";

    StandInNamespace stand(in_views({KORVELIN_STAND, "--data", data.path().string()}));
    ASSERT_TRUE(stand.started());
    stand.ask("about", json::object());
    // An export of the books beside the database through the view: its own journal there.
    const json own = stand.exported(out / "fv_data" / "books.journal", false);
    ASSERT_TRUE(own.contains("ok")) << own;
    const std::map<std::string, std::string> before = without_kept_figures(files_below(data.path()));
    std::vector<fs::path> theirs = {out / "fv_data" / "korvelin.db", out / "fv_statement" / "2024-05.pdf"};
    if (fs::exists(data / "data" / "backups"))
        for (const fs::directory_entry& backup : fs::directory_iterator(data / "data" / "backups"))
            theirs.push_back(out / "fv_data" / "backups" / backup.path().filename());
    ASSERT_GE(theirs.size(), 3u) << "the start keeps a backup";
    for (const fs::path& path : theirs) {
        for (const bool table : {false, true}) {
            const json answer = stand.exported(path, table);
            EXPECT_EQ(answer.value("err", ""),
                      path.filename().string() + ": файл уже есть и это не выгрузка Корвелина — выберите другое имя")
                << answer;
        }
    }
    EXPECT_EQ(without_kept_figures(files_below(data.path())), before);
    // The earlier journal through the view is the program's own: replaced.
    const json again = stand.exported(out / "fv_data" / "books.journal", false);
    EXPECT_TRUE(again.contains("ok")) << again;
    EXPECT_EQ(stand.finish(), 0) << stand.standard_error();
    EXPECT_TRUE(fs::is_empty(out / "fv_data")) << "the views went with the namespace";

    // The next start opens the books.
    const testing::Finished next =
        testing::run_program(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}),
                             json{{"id", 1}, {"cmd", "operations"},
                                  {"args", {{"query", {{"start", "2024-05-01"}, {"end", "2024-05-31"}}}}}}
                                     .dump() + "\n",
                             {"--data", data.path().string()});
    EXPECT_EQ(next.exit_code, 0) << next.standard_error;
    EXPECT_NE(next.standard_output.find("SHOP001"), std::string::npos) << next.standard_output;
}

}  // namespace
}  // namespace korvelin
