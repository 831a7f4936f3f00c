// A saved mapping written to a file of the user's and loaded again as any mapping is saved:
// the file is the profile as the commands take it, named after the mapping, its signature
// made again on loading; the file goes only where no file stands or over a mapping file,
// never into the data folder; a closed dialog writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "bank_file_commands.hpp"
#include "support/bank_files.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using ProfileFile = testing::BankFileCommands;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(ProfileFile, AMappingGoesToAFileAndComesBackWithItsSignatureMadeAgain) {
    const json saved = save(testing::vtb_profile());
    ASSERT_FALSE(saved.contains("refused")) << saved;
    const testing::TempDir out;
    const fs::path place = out / "ВТБ счёт.json";
    const json written = call("file_profile_export", {{"name", "ВТБ счёт"}, {"path", place.string()}});
    ASSERT_FALSE(written.contains("refused")) << written;
    EXPECT_EQ(written["path"], place.string());

    // The profile as the commands take it, UTF-8, without the signature.
    const json file = json::parse(read_text(place));
    json expected = saved;
    expected["signature"] = nullptr;
    EXPECT_EQ(file, expected);
    EXPECT_EQ(read_text(place).rfind(R"({"name":"ВТБ счёт",)", 0), 0u);

    // Loaded where the mapping is gone: the same mapping, the signature the program's again.
    ASSERT_EQ(call("file_profile_delete", {{"name", "ВТБ счёт"}}), nullptr);
    json forged = file;
    forged["signature"] = std::string(64, 'a');
    const json loaded = call("file_profile_save", {{"profile", forged}});
    ASSERT_FALSE(loaded.contains("refused")) << loaded;
    EXPECT_EQ(loaded, saved);
    // A file of a mapping whose checks fail is refused as the screen's would be.
    json broken = file;
    broken["name"] = "Другая";
    broken["columns"]["date"] = nullptr;
    EXPECT_TRUE(call("file_profile_save", {{"profile", broken}}).contains("refused"));
}

TEST_F(ProfileFile, TheFileGoesOnlyWhereNoFileStandsOrOverAMappingFile) {
    ASSERT_FALSE(save(testing::vtb_profile()).contains("refused"));
    const testing::TempDir out;
    const auto to = [&](const fs::path& place) { return call("file_profile_export", {{"name", "ВТБ счёт"}, {"path", place.string()}}); };

    // Over its own earlier file: replaced.
    write_text(out / "old.json", R"({"name":"ВТБ старый"})");
    EXPECT_FALSE(to(out / "old.json").contains("refused"));
    EXPECT_EQ(json::parse(read_text(out / "old.json"))["name"], "ВТБ счёт");

    // Over a file the user wrote: refused, the file as it was.
    write_text(out / "notes.json", "мои заметки");
    EXPECT_EQ(to(out / "notes.json")["refused"], "notes.json: файл уже есть и это не файл разметки — выберите другое имя");
    EXPECT_EQ(read_text(out / "notes.json"), "мои заметки");

    // Into the data folder, or over the database: refused.
    fs::create_directories(context_.data.inbox);
    EXPECT_NE(to(context_.data.inbox / "x.json")["refused"].get<std::string>().find("это папка данных программы"), std::string::npos);
    EXPECT_TRUE(to(context_.data.database)["refused"].is_string());
    EXPECT_FALSE(fs::exists(context_.data.inbox / "x.json"));

    // No such mapping, or a dialog closed: nothing written.
    EXPECT_EQ(call("file_profile_export", {{"name", "Нет такой"}, {"path", (out / "n.json").string()}})["refused"],
              "разметки «Нет такой» нет");
    EXPECT_EQ(call("file_profile_export", {{"name", "ВТБ счёт"}}), nullptr);
    EXPECT_FALSE(fs::exists(out / "n.json"));
}

}  // namespace
}  // namespace korvelin
