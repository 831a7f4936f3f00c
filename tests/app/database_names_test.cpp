// The database's own names in the data folder: the database and its journal, WAL and
// shared-memory files must each be missing or a regular file. A FIFO there would hold
// the start for ever; it is refused at once with its name, and the program answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/running_program.hpp"
#include "support/statement_values.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/timing.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view kNotRegular = " — не обычный файл: база не открывается";
constexpr std::string_view kLinkWords = " — ссылка: по ссылкам в папке данных ничего не записывается";

// The stand's answer to `about`, or none when it gave none before the guard (then it is
// killed, since a stand stuck at start would never end on its own).
std::optional<json> about_of_stand(const fs::path& data, std::chrono::milliseconds* took) {
    const auto started = std::chrono::steady_clock::now();
    testing::RunningProgram stand(KORVELIN_STAND, testing::environment_without({"KORVELIN_DATA"}),
                                  {"--data", data.string()});
    EXPECT_TRUE(stand.started());
    EXPECT_TRUE(stand.send(json{{"id", 1}, {"cmd", "about"}, {"args", json::object()}}.dump()));
    while (std::optional<std::string> line = stand.next_line(testing::kHangGuard)) {
        const json got = json::parse(*line);
        if (got.value("id", json()) != 1) continue;
        *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        return got;
    }
    stand.kill_now();
    return std::nullopt;
}

// A FIFO at each name, beside a database of the current schema (at the database's own
// name, in place of it): the start is refused naming it, `about` tells so at once, and
// the FIFO is left as it was.
TEST(DataFolderFiles, AFifoAtADatabaseNameIsRefusedAndAboutAnswers) {
    for (const std::string suffix : {"", "-journal", "-wal", "-shm"}) {
        SCOPED_TRACE("korvelin.db" + suffix);
        testing::TempDir dir;
        const fs::path database = dir / "data" / "korvelin.db";
        if (suffix.empty())
            fs::create_directories(database.parent_path());
        else
            testing::make_db_at_version(database, store::schema::kSchemaVersion);
        const fs::path fifo = database.string() + suffix;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

        std::chrono::milliseconds took{};
        const std::optional<json> about = about_of_stand(dir.path(), &took);
        ASSERT_TRUE(about) << "no answer to about";
        ASSERT_TRUE(about->contains("ok")) << *about;
        const json error = (*about)["ok"]["startup_error"];
        ASSERT_TRUE(error.is_string()) << *about;
        EXPECT_EQ(error.get<std::string>(), "база: " + fifo.string() + std::string(kNotRegular));
        std::printf("[ figure ] korvelin.db%s: about answered %lld ms after the stand was started\n", suffix.c_str(),
                    static_cast<long long>(took.count()));
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
        EXPECT_FALSE(fs::exists(dir / "data" / "app-version"));
    }
}

// A link at the journal, the WAL or the shared-memory file is refused by both openers
// with its own name, and the file it points at stays as it was. A regular file there (a
// journal left by a kill) is the library's to roll back: no refusal.
TEST(DataFolderFiles, ALinkAtAJournalNameIsRefusedNamingIt) {
    for (const std::string suffix : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE("korvelin.db" + suffix);
        testing::TempDir dir;
        const fs::path database = dir / "data" / "korvelin.db";
        testing::make_db_at_version(database, store::schema::kSchemaVersion);
        const fs::path outside = dir / "outside.txt";
        testing::write_file(outside, "the user's own notes");
        const fs::path link = database.string() + suffix;
        fs::create_symlink(outside, link);
        const std::string expected = "база: " + link.string() + std::string(kLinkWords);

        auto written = store::schema::open_rw(database, files::real_writer(), testing::write_key());
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), expected);
        auto read = store::schema::open(database);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), expected);
        EXPECT_EQ(testing::file_bytes(outside), "the user's own notes");
        EXPECT_TRUE(fs::is_symlink(link));

        fs::remove(link);
        testing::write_file(link, "");
        auto rewritten = store::schema::open_rw(database, files::real_writer(), testing::write_key());
        EXPECT_TRUE(rewritten) << rewritten.error();
        auto reread = store::schema::open(database);
        EXPECT_TRUE(reread) << reread.error();
    }
}

}  // namespace
}  // namespace korvelin
