// Adopting a waiting statement goes through the context's file writer; whichever of its
// writes fails, the adoption is refused and leaves the data folder as it found it: no
// new file, no new row, the statement still waiting in the inbox.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "command_call.hpp"
#include "commands/app.hpp"
#include "state/app_state.hpp"
#include "store/schema.hpp"
#include "support/db_builder.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The real writer, counting its calls; the call numbered `fail_at` fails instead.
struct CountingWriter {
    int calls = 0;
    int fail_at = 0;  // none

    Status gate() {
        ++calls;
        if (calls == fail_at) return fail("запись не удалась");
        return {};
    }
};

files::Writer counting(const std::shared_ptr<CountingWriter>& count) {
    const files::Writer real = files::real_writer();
    files::Writer writer = real;
    writer.write = [count, real](const fs::path& path, std::span<const std::byte> bytes,
                                 const files::WriteOptions& options) -> Result<files::WriteResult> {
        KRV_CHECK(count->gate());
        return real.write(path, bytes, options);
    };
    writer.link = [count, real](const fs::path& from, const fs::path& to) -> Result<files::MoveResult> {
        KRV_CHECK(count->gate());
        return real.link(from, to);
    };
    writer.make_folder = [count, real](const fs::path& folder) -> Status {
        KRV_CHECK(count->gate());
        return real.make_folder(folder);
    };
    return writer;
}

// Every file and folder under `root`, relative to it.
std::set<std::string> entries(const fs::path& root) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        found.insert(entry.path().lexically_relative(root).string() + (entry.is_directory() ? "/" : ""));
    return found;
}

// The row count of every table of the database.
std::map<std::string, std::int64_t> row_counts(const fs::path& database) {
    auto db = store::schema::open(database);
    if (!db) throw std::runtime_error(db.error());
    std::map<std::string, std::int64_t> counts;
    const std::string tables = testing::query_text(
        *db, "SELECT group_concat(name, ' ') FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    std::istringstream names(tables);
    for (std::string name; names >> name;)
        counts[name] = testing::query_int(*db, "SELECT COUNT(*) FROM \"" + name + "\"");
    return counts;
}

// A data folder whose inbox holds a statement of a contract no account has.
struct Waiting {
    testing::TempDir data;
    std::shared_ptr<CountingWriter> count = std::make_shared<CountingWriter>();
    context::Context context = [this] {
        context::Context made = testing::test_context(data.path());
        made.writer = counting(count);
        return made;
    }();
    state::AppState state{context.data.database, context.opener};
    commands::App app{.context = context, .state = state, .emit = {}};

    Waiting() {
        Result<std::string> pdf = testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement()));
        if (!pdf) throw std::runtime_error(pdf.error());
        const json args = {{"name", "выписка.pdf"}, {"data", std::vector<std::uint8_t>(pdf->begin(), pdf->end())}};
        const json waiting = call("import_pdf", args);
        if (waiting["message"] != "договора нет в справочнике") throw std::runtime_error(waiting.dump());
        count->calls = 0;
    }

    json call(const char* command, const json& args) {
        Result<std::string> answer = testing::call_command(app, command, args.dump());
        if (!answer) throw std::runtime_error(answer.error());
        return json::parse(*answer);
    }
    json adopt() { return call("adopt_pdf", {{"inbox", "выписка.pdf"}, {"folder", nullptr}, {"name", "Карта"}}); }
};

TEST(AdoptWriteFailure, EveryFailedWriteLeavesNoFileAndNoRow) {
    int writes = 0;
    {
        Waiting good;
        const json adopted = good.adopt();
        ASSERT_EQ(adopted["ok"], true) << adopted;
        writes = good.count->calls;
    }
    ASSERT_GT(writes, 0) << "the adoption wrote nothing through the writer";
    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE(::testing::Message() << "write " << n << " of " << writes);
        Waiting w;
        const std::set<std::string> files_before = entries(w.data.path());
        const auto rows_before = row_counts(w.context.data.database);
        w.count->fail_at = n;

        const json refused = w.adopt();
        EXPECT_EQ(refused["ok"], false) << refused;
        EXPECT_FALSE(refused["message"].get<std::string>().empty()) << refused;
        EXPECT_EQ(entries(w.data.path()), files_before);
        EXPECT_EQ(row_counts(w.context.data.database), rows_before);

        // Nothing is left half-done: the same adoption goes through once writing works.
        w.count->fail_at = 0;
        const json adopted = w.adopt();
        EXPECT_EQ(adopted["ok"], true) << adopted;
        EXPECT_EQ(adopted["added"], 5) << adopted;
    }
}

// The disk fills while the statement is filed: the refusal says so in the user's words,
// never in the system's English, and the statement stays waiting.
TEST(AdoptWriteFailure, AFullDiskIsSaidInRussian) {
    Waiting w;
    const files::Writer real = files::real_writer();
    w.app.context.writer.write = [real](const fs::path& path, std::span<const std::byte> bytes,
                                        const files::WriteOptions& options) -> Result<files::WriteResult> {
        if (path.extension() == ".pdf") return Error{"No space left on device", ENOSPC};
        return real.write(path, bytes, options);
    };
    const json refused = w.adopt();
    EXPECT_EQ(refused["ok"], false) << refused;
    EXPECT_EQ(refused["message"], "оставлен во входящих: нет места на диске") << refused;
}

}  // namespace
}  // namespace korvelin
