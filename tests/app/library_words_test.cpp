// What a library says in English goes to the log, never to the user: a damaged PDF, a
// file in the database's place that is no database, a database the program may not
// write and a full disk, each met through the stand, are told in Russian and name the
// file by its name alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

// `text` holds no Latin letter once the words `allowed` (the file's name, "PDF") are
// taken out of it.
bool in_russian(std::string text, const std::vector<std::string>& allowed) {
    for (const std::string& word : allowed)
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word))
            text.erase(at, word.size());
    for (const char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
    return true;
}

// The stand on `data`, started by `prefix` when one is given (its program and arguments
// before the stand's).
class Stand : public testing::StandSession {
public:
    explicit Stand(const fs::path& data, const std::vector<std::string>& prefix = {})
        : StandSession(prefix.empty() ? fs::path(KORVELIN_STAND) : fs::path(prefix.front()),
                       testing::environment_without({"KORVELIN_DATA"}), arguments(data, prefix)) {}

private:
    static std::vector<std::string> arguments(const fs::path& data, const std::vector<std::string>& prefix) {
        std::vector<std::string> out;
        if (!prefix.empty()) {
            out.assign(prefix.begin() + 1, prefix.end());
            out.push_back(KORVELIN_STAND);
        }
        out.insert(out.end(), {"--data", data.string()});
        return out;
    }
};

// A data folder with one account and its operations.
void make_books(const fs::path& data) {
    testing::TestLedger ledger(data);
    ledger.account("t-bank/main", "Основной", "40817810000000000001");
    ledger.op("40817810000000000001", day::from_ymd(2024, 5, 2), -10'000, "Оплата в SHOP001");
    ledger.flush();
}

const json kSnapshot = {{"account", "t-bank/main"}, {"dayIso", "2024-05-10"}, {"amount", "100,00"}, {"note", ""}};

TEST(LibraryWords, ADamagedPdfIsToldInRussianNamedByItsName) {
    testing::TempDir data;
    make_books(data.path());
    const std::string damaged = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    Stand stand(data.path());
    const json reply = stand.ask("import_pdf", {{"name", "выписка.pdf"},
                                                {"data", std::vector<std::uint8_t>(damaged.begin(), damaged.end())}});
    ASSERT_TRUE(reply.contains("ok")) << reply;
    const std::string message = reply["ok"].value("message", "");
    EXPECT_NE(message.find("выписка.pdf"), std::string::npos) << message;
    EXPECT_TRUE(in_russian(message, {"выписка.pdf", "PDF"})) << message;
    EXPECT_EQ(message.find(data.path().string()), std::string::npos) << message;
    EXPECT_EQ(stand.finish(), 0);
    // The reader's own words are in the log.
    EXPECT_NE(stand.standard_error().find("trailer"), std::string::npos) << stand.standard_error();
}

TEST(LibraryWords, AFileThatIsNoDatabaseIsToldInRussianNamedByItsName) {
    testing::TempDir data;
    fs::create_directories(data / "data");
    testing::write_file(data / "data" / "korvelin.db", std::string(8192, 'x'));
    Stand stand(data.path());
    const json answer = stand.ask("operations", {{"query", {{"start", "2024-05-01"}, {"end", "2024-05-31"}}}});
    const std::string refused = answer.value("err", "");
    EXPECT_NE(refused.find("korvelin.db — файл не является базой данных"), std::string::npos) << answer;
    EXPECT_TRUE(in_russian(refused, {"korvelin.db"})) << refused;
    EXPECT_EQ(refused.find(data.path().string()), std::string::npos) << refused;
    EXPECT_EQ(stand.finish(), 0);
}

// The database's file readable only: a write is refused in Russian, naming it. The
// superuser writes whatever the mode says, so there the stand runs as another user whose
// data folder it is.
TEST(LibraryWords, ADatabaseThatMayNotBeWrittenIsToldInRussianNamedByItsName) {
    testing::TempDir dir;
    const fs::path data = dir / "data-root";
    make_books(data);
    std::vector<std::string> prefix;
    if (::geteuid() == 0) {
        fs::permissions(dir.path(), fs::perms(0755));
        const testing::Finished owned =
            testing::run_program("/bin/chown", {"PATH=/usr/bin:/bin"}, {}, {"-R", "65534:65534", data.string()});
        ASSERT_EQ(owned.exit_code, 0) << owned.standard_error;
        prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    Stand first(data, prefix);
    ASSERT_TRUE(first.ask("about", json::object()).contains("ok"));
    EXPECT_EQ(first.finish(), 0) << first.standard_error();
    fs::permissions(data / "data" / "korvelin.db", fs::perms(0400));

    Stand stand(data, prefix);
    const json answer = stand.ask("set_snapshot", kSnapshot);
    const std::string refused = answer.value("err", "");
    EXPECT_NE(refused.find("korvelin.db — база только для чтения"), std::string::npos) << answer;
    EXPECT_TRUE(in_russian(refused, {"korvelin.db"})) << refused;
    EXPECT_EQ(refused.find(data.string()), std::string::npos) << refused;
    EXPECT_EQ(stand.finish(), 0);
}

// The data folder on a small file system of its own, filled once the stand has started:
// a write is refused in Russian.
TEST(LibraryWords, AFullDiskIsToldInRussian) {
    testing::TempDir dir;
    const fs::path prepared = dir / "prepared";
    make_books(prepared);
    const fs::path data = dir / "data-root";
    fs::create_directory(data);
    const std::vector<std::string> in_small_disk = {
        "/usr/bin/unshare", "-m", "--propagation", "private", "sh", "-c",
        "mount -t tmpfs -o size=4m,mode=0700 tmpfs \"$1\" && cp -a \"$2\"/. \"$1\"/ || exit 99; shift 2; exec \"$@\"",
        "sh", data.string(), prepared.string()};
    const testing::Finished probe = testing::run_program(
        "/usr/bin/unshare", {"PATH=/usr/bin:/bin"}, {},
        {"-m", "--propagation", "private", "sh", "-c", "mount -t tmpfs -o size=1m tmpfs \"$1\"", "sh", data.string()});
    if (probe.exit_code != 0)
        GTEST_SKIP() << "mount namespaces or tmpfs mounts are refused here (" << probe.standard_error
                     << "): no small disk can be made";

    Stand stand(data, in_small_disk);
    ASSERT_TRUE(stand.ask("about", json::object()).contains("ok")) << stand.standard_error();
    // Filled from inside the stand's own mount namespace, to its last block.
    const testing::Finished filled = testing::run_program(
        "/usr/bin/nsenter", {"PATH=/usr/bin:/bin"}, {},
        {"--target", std::to_string(stand.pid()), "--mount", "sh", "-c",
         "dd if=/dev/zero of=\"$1/filler\" bs=4096 2>/dev/null; test -s \"$1/filler\"", "sh", data.string()});
    ASSERT_EQ(filled.exit_code, 0) << filled.standard_error;
    const json answer = stand.ask("set_snapshot", kSnapshot);
    const std::string refused = answer.value("err", "");
    EXPECT_NE(refused.find("нет места на диске"), std::string::npos) << answer;
    EXPECT_TRUE(in_russian(refused, {"korvelin.db"})) << refused;
    EXPECT_EQ(stand.finish(), 0);
}

}  // namespace
}  // namespace korvelin
