// Hostile bank files read in the reading child, as the program reads them: each refused
// naming the file, within the child's bounds, and the program goes on; through the stand,
// with its memory watched.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "records/write.hpp"
#include "shell/pdf_child.hpp"
#include "support/bank_files.hpp"
#include "support/hostile_bank_files.hpp"
#include "support/run_program.hpp"
#include "support/running_program.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

// Feeds hostile and ordinary bank files along two paths: straight into shell::read_table_in_child,
// and as JSON requests to a stand process. The direct tests compare the child's refusal with the
// text listed for the file, and its table with one read in process from the same bytes. The stand
// test gets a new fixture for each file, so folder and memory peak start afresh.
constexpr auto kGuard = std::chrono::seconds(180);
constexpr long kMegabyte = 1000;  // in VmHWM's kilobytes, near enough

TEST(BankFileChild, HostileFilesAreRefusedNamingTheFile) {
    for (const testing::HostileBankFile& file : testing::hostile_bank_files()) {
        // Files skipped here still go through the stand test, which takes the whole list.
        if (!file.refused_in_child) continue;
        const Result<bankfiles::Table> table = shell::read_table_in_child({file.name, file.bytes, {}});
        ASSERT_FALSE(table) << file.name;
        EXPECT_EQ(table.error(), file.refusal) << file.name;
    }
}

// Through the stand, as the interface sends a file: each hostile file is refused naming
// it (a reading child past its deadline would be refused for its time instead), waits in
// the inbox, the stand answers after it, and its memory grows by little.
class HostileBankFileOnTheStand : public ::testing::TestWithParam<testing::HostileBankFile> {
protected:
    // KORVELIN_DATA is dropped so that a value set where the tests run does not reach the stand.
    HostileBankFileOnTheStand()
        : stand_(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}), {"--data", data_.path().string()}) {}

    // Reads lines until one carries this request's id, dropping whatever comes between; kGuard
    // bounds the wait for each line, not the whole call. A failed send or a missing line gives
    // null, on which contains() is false.
    json call(const std::string& cmd, const json& args) {
        const int id = ++next_id_;
        if (!stand_.send(json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump())) return json();
        for (;;) {
            std::optional<std::string> line = stand_.next_line(kGuard);
            if (!line) return json();
            json answer = json::parse(*line);
            if (answer.contains("id") && answer["id"] == id) return answer;
        }
    }

    // Declared before stand_, whose constructor needs its path, and so destroyed after it.
    testing::TempDir data_;
    testing::RunningProgram stand_;
    int next_id_ = 0;
};

TEST_P(HostileBankFileOnTheStand, IsRefusedNamingItAndTheStandAnswersWithLittleMoreMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory is no measure of the stand's";
#endif
    const testing::HostileBankFile& file = GetParam();
    ASSERT_TRUE(stand_.started());
    if (file.profile) {
        const json saved = call("file_profile_save", {{"profile", json::parse(records::to_json(*file.profile))}});
        ASSERT_TRUE(saved.contains("ok")) << saved;
    }
    // An answer here puts start-up memory into the baseline. The peak never falls, so the later
    // difference is what the import and the last request added: 40000 kB before and 95000 after
    // give 55000, under the limit of 150000.
    ASSERT_TRUE(call("about", json::object()).contains("ok"));
    const long before = stand_.peak_memory_kb();
    ASSERT_GT(before, 0);
    const json reply =
        call("import_pdf", {{"name", file.name}, {"data", std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end())}});
    // The outer ok wraps an answered command and the inner one tells the file's fate, so a refused
    // file is still an answered call.
    EXPECT_EQ(reply["ok"]["ok"], false) << reply;
    EXPECT_EQ(reply["ok"]["message"], "оставлен во входящих: " + file.refusal) << reply;
    EXPECT_TRUE(std::filesystem::exists(data_.path() / "statement" / "inbox" / file.name));
    EXPECT_TRUE(call("about", json::object()).contains("ok")) << stand_.standard_error();
    const long grown = stand_.peak_memory_kb() - before;
    EXPECT_LE(grown, 150 * kMegabyte);
    std::cout << file.name << ": the stand's peak grew by " << grown << " kB\n";
}

INSTANTIATE_TEST_SUITE_P(EachHostileFile, HostileBankFileOnTheStand, ::testing::ValuesIn(testing::hostile_bank_files()),
                         [](const ::testing::TestParamInfo<testing::HostileBankFile>& file) {
                             // gtest takes only letters, digits and underscores in these names, so
                             // a.csv becomes a_csv; names must stay distinct after the change.
                             std::string name = file.param.name;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

TEST(BankFileChild, AFileReadsAsInTheProgramsOwnProcess) {
    for (const std::string& bytes : {testing::vtb_csv(), testing::exchange_file(true, "4799.50", true)}) {
        const Result<bankfiles::Table> child = shell::read_table_in_child({"file.csv", bytes, {}});
        const Result<bankfiles::Table> own = bankfiles::read_table_in_process({"file.csv", bytes, {}});
        ASSERT_TRUE(child) << child.error();
        ASSERT_TRUE(own) << own.error();
        EXPECT_EQ(child->kind, own->kind);
        EXPECT_EQ(child->encoding, own->encoding);
        EXPECT_EQ(child->delimiter, own->delimiter);
        EXPECT_EQ(child->rows, own->rows);
    }
    // The encoding and delimiter asked for must be the ones the child's table reports.
    const Result<bankfiles::Table> asked =
        shell::read_table_in_child({"vtb.csv", testing::vtb_csv(), {bankfiles::Encoding::koi8r, '\t'}});
    ASSERT_TRUE(asked) << asked.error();
    EXPECT_EQ(asked->encoding, bankfiles::Encoding::koi8r);
    EXPECT_EQ(asked->delimiter, '\t');
}

}  // namespace
}  // namespace korvelin
