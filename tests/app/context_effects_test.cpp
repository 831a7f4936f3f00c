// Every file and database effect of the program goes through its context: a writer or an
// opener a test puts there is the one the start, the backup, the version file, the
// database's creation, the registry's move, the inbox, the kept reader and the import's
// connections use. Whichever of them fails, the failure is told in Russian and nothing is
// left half-made; a removal that fails changes no answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "base/version.hpp"
#include "startup.hpp"
#include "state/startup_cells.hpp"
#include "store/schema.hpp"
#include "store/schema_text.hpp"
#include "support/captured_output.hpp"
#include "support/db_builder.hpp"
#include "support/write_key.hpp"
#include "waiting_statement.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kRefused = "запись не удалась";
constexpr const char* kNotOpened = "база не открылась";

// The real writer, noting the kind of each call; the call numbered `fail_at` fails.
struct Calls {
    std::vector<std::string> kinds;
    std::size_t fail_at = 0;  // none
    std::set<std::string> failing_kinds;

    Status gate(const std::string& kind) {
        kinds.push_back(kind);
        if (kinds.size() == fail_at || failing_kinds.contains(kind)) return fail(kRefused);
        return {};
    }
};

files::Writer noting(const std::shared_ptr<Calls>& calls) {
    const files::Writer real = files::real_writer();
    files::Writer writer = real;
    writer.write = [calls, real](const fs::path& path, std::span<const std::byte> bytes,
                                 const files::WriteOptions& options) -> Result<files::WriteResult> {
        KRV_CHECK(calls->gate("write"));
        return real.write(path, bytes, options);
    };
    writer.link = [calls, real](const fs::path& from, const fs::path& to) -> Result<files::MoveResult> {
        KRV_CHECK(calls->gate("link"));
        return real.link(from, to);
    };
    writer.move = [calls, real](const fs::path& from, const fs::path& to) -> Result<files::MoveResult> {
        KRV_CHECK(calls->gate("move"));
        return real.move(from, to);
    };
    writer.make_folder = [calls, real](const fs::path& folder) -> Status {
        KRV_CHECK(calls->gate("make_folder"));
        return real.make_folder(folder);
    };
    writer.narrow = [calls, real](const fs::path& folder) -> Status {
        KRV_CHECK(calls->gate("narrow"));
        return real.narrow(folder);
    };
    writer.replace = [calls, real](const fs::path& path, std::span<const std::byte> bytes) -> Status {
        KRV_CHECK(calls->gate("replace"));
        return real.replace(path, bytes);
    };
    writer.remove = [calls, real](const fs::path& path) -> Status {
        KRV_CHECK(calls->gate("remove"));
        return real.remove(path);
    };
    return writer;
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file and folder under `root`, relative to it.
std::set<std::string> entries(const fs::path& root) {
    std::set<std::string> found;
    if (!fs::exists(root)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        found.insert(entry.path().lexically_relative(root).string() + (entry.is_directory() ? "/" : ""));
    return found;
}

// A name the program uses only while it writes: a copy or a version file on its way.
bool half_made(const std::string& entry) { return fs::path(entry).filename().string().starts_with("."); }

std::optional<std::string> start(const context::Context& context) {
    (void)testing::captured_output(
        [&](std::FILE* diagnostics) { main::start_up(context, testing::write_key(), diagnostics); });
    return main::startup_error();
}

constexpr const char* kRegistry = R"({"parties": [{"label": "Сторона", "aliases": ["x"]}]})";

// The two starts that write most: an upgrade (a backup, the version file, the registry's
// move) and the very first (the database made, the version file, the registry's move).
struct StartCase {
    const char* what;
    bool upgrade;
};

void prepare(const fs::path& root, const StartCase& c) {
    if (c.upgrade) {
        testing::make_db_at_version(root / "data" / "korvelin.db", store::schema::kSchemaVersion);
        write_text(root / "data" / "app-version", "1.21.0");
    }
    write_text(root / "statement" / "registry.json", kRegistry);
}

TEST(ContextEffects, AFailingWriteAtEachStepOfTheStartIsToldAndLeavesNothingHalfMade) {
    for (const StartCase& c : {StartCase{"upgrade", true}, StartCase{"first start", false}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> kinds;
        {
            testing::TempDir root;
            prepare(root.path(), c);
            auto calls = std::make_shared<Calls>();
            context::Context context = testing::test_context(root.path());
            context.writer = noting(calls);
            ASSERT_EQ(start(context), std::nullopt);
            kinds = calls->kinds;
        }
        const std::set<std::string> seen(kinds.begin(), kinds.end());
        for (const char* kind : {"make_folder", "write", "replace", "move"})
            EXPECT_TRUE(seen.contains(kind)) << kind << " never went through the writer";

        for (std::size_t n = 1; n <= kinds.size(); ++n) {
            SCOPED_TRACE(::testing::Message() << "call " << n << " (" << kinds[n - 1] << ")");
            testing::TempDir root;
            prepare(root.path(), c);
            const std::string version_before = text_of(root / "data" / "app-version");
            auto calls = std::make_shared<Calls>();
            calls->fail_at = n;
            context::Context context = testing::test_context(root.path());
            context.writer = noting(calls);

            const std::optional<std::string> error = start(context);
            // A removal is best effort: the backup's copy, already named, keeps its
            // temporary name too, and the next start sweeps it.
            const bool best_effort = kinds[n - 1] == "remove";
            if (best_effort) {
                EXPECT_EQ(error, std::nullopt);
            } else {
                ASSERT_TRUE(error.has_value());
                EXPECT_NE(error->find(kRefused), std::string::npos) << *error;
                EXPECT_NE(error->substr(0, error->find(kRefused)), "") << "told without its Russian context";
                for (const std::string& entry : entries(root.path())) EXPECT_FALSE(half_made(entry)) << entry;
            }
            const std::string version = text_of(root / "data" / "app-version");
            EXPECT_TRUE(version == version_before || version == kVersion) << version;
            if (kinds[n - 1] == "write" && !c.upgrade) {
                EXPECT_FALSE(fs::exists(context.data.database));
            }

            // The next start with a writer that works finds nothing in its way. Another
            // day, so that its backup is not named as the one the failed start made.
            context.writer = files::real_writer();
            context.today = day::from_ymd(2000, 1, 1);
            EXPECT_EQ(start(context), std::nullopt);
            if (best_effort) {
                for (const std::string& entry : entries(root.path())) EXPECT_FALSE(half_made(entry)) << entry;
            }
            EXPECT_EQ(text_of(root / "data" / "app-version"), kVersion);
            EXPECT_EQ(testing::user_version(context.data.database),
                      static_cast<std::int64_t>(store::schema::kSchemaVersion));
        }
    }
}

// An opener that refuses whichever of its ways `failing` names.
store::Opener refusing(const std::set<std::string>& failing) {
    const store::Opener real = store::real_opener();
    store::Opener opener = real;
    opener.read_once = [failing, real](const fs::path& path) -> Result<store::Connection> {
        if (failing.contains("read")) return fail(kNotOpened);
        return real.read_once(path);
    };
    opener.write = [failing, real](const fs::path& path, const files::Writer& writer,
                                   const store::WriteKey& key) -> Result<store::Connection> {
        if (failing.contains("write")) return fail(kNotOpened);
        return real.write(path, writer, key);
    };
    opener.as_is_once = [failing, real](const fs::path& path) -> Result<store::Connection> {
        if (failing.contains("as_is")) return fail(kNotOpened);
        return real.as_is_once(path);
    };
    return opener;
}

TEST(ContextEffects, AFailingOpenerAtTheStartIsToldAndChangesNothing) {
    for (const char* way : {"as_is", "write"}) {
        SCOPED_TRACE(way);
        testing::TempDir root;
        prepare(root.path(), {"upgrade", true});
        const std::set<std::string> before = entries(root.path());
        context::Context context = testing::test_context(root.path());
        context.opener = refusing({way});
        EXPECT_EQ(start(context), std::string(kNotOpened));
        if (std::string(way) == "as_is") {
            // The backup could not be made: the version file waits for the next start.
            EXPECT_EQ(entries(root.path()), before);
            EXPECT_EQ(text_of(root / "data" / "app-version"), "1.21.0");
        }
    }
}

TEST(ContextEffects, AFailingOpenerOfTheKeptReaderOrOfAnImportIsTold) {
    {
        SCOPED_TRACE("the kept reader");
        testing::WaitingStatement w;
        w.state = std::make_unique<state::AppState>(w.context.data.database, state::load_book, refusing({"read"}));
        const json answer = w.call("overview", {{"start", "2024-01-01"}, {"end", "2024-12-31"}});
        EXPECT_EQ(answer, json({{"error", kNotOpened}})) << answer;
    }
    for (const char* command : {"import_pdf", "adopt_pdf"}) {
        SCOPED_TRACE(command);
        testing::WaitingStatement w;
        const std::set<std::string> before = entries(w.data.path());
        w.context.opener = refusing({"write"});
        const json answer =
            std::string(command) == "adopt_pdf"
                ? w.adopt()
                : w.call("import_pdf", {{"name", "другая.pdf"}, {"data", std::vector<std::uint8_t>(w.bytes.begin(), w.bytes.end())}});
        EXPECT_EQ(answer["ok"], false) << answer;
        EXPECT_NE(answer.value("message", "").find(kNotOpened), std::string::npos) << answer;
        // What came in waits in the inbox; nothing was filed.
        std::set<std::string> after = entries(w.data.path());
        after.erase("statement/inbox/другая.pdf");
        EXPECT_EQ(after, before);
    }
}

TEST(ContextEffects, AFailingWriterAtTheInboxOrTheDatabaseMakesNothing) {
    {
        SCOPED_TRACE("the inbox folder");
        testing::TempDir root;
        auto calls = std::make_shared<Calls>();
        calls->failing_kinds = {"make_folder"};
        context::Context context = testing::test_context(root.path());
        context.writer = noting(calls);
        state::AppState state(context.data.database, state::load_book, context.opener);
        const commands::App app{.context = context, .state = state, .emit = {}};
        Result<std::string> answer =
            testing::call_command(app, "import_pdf", json{{"name", "a.pdf"}, {"data", {'%', 'P'}}}.dump());
        ASSERT_TRUE(answer) << answer.error();
        const json reply = json::parse(*answer);
        EXPECT_EQ(reply["ok"], false) << reply;
        EXPECT_EQ(reply["message"], std::string("папка входящих: ") + kRefused) << reply;
        EXPECT_EQ(entries(root.path()), std::set<std::string>{});
    }
    {
        SCOPED_TRACE("the database file");
        testing::TempDir root;
        auto calls = std::make_shared<Calls>();
        calls->failing_kinds = {"write"};
        context::Context context = testing::test_context(root.path());
        context.writer = noting(calls);
        Result<store::Connection> db = context::open_write(context, testing::write_key());
        ASSERT_FALSE(db);
        EXPECT_EQ(db.error(), std::string("база: ") + kRefused);
        EXPECT_FALSE(fs::exists(context.data.database));
    }
}

TEST(ContextEffects, AFailingRemovalChangesNoAnswer) {
    json expected;
    {
        testing::WaitingStatement good;
        expected = good.adopt();
        ASSERT_EQ(expected["ok"], true) << expected;
    }
    testing::WaitingStatement w;
    auto calls = std::make_shared<Calls>();
    calls->failing_kinds = {"remove"};
    w.context.writer = noting(calls);
    EXPECT_EQ(w.adopt(), expected);
    EXPECT_TRUE(std::find(calls->kinds.begin(), calls->kinds.end(), "remove") != calls->kinds.end())
        << "the adoption removed nothing through the writer";
    // The start that finds the copy left in the inbox answers as ever.
    EXPECT_EQ(start(w.context), std::nullopt);
}

}  // namespace
}  // namespace korvelin
