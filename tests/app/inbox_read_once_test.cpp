// An adoption reads the inbox file once and files the bytes it read: whatever the inbox
// name leads to afterwards (a link out of the data folder, a pipe, another bank's
// statement) is never filed under the statement's row, and the row's digest is the
// filed file's. A file that changed while it was read, swapped or still growing as it
// is copied in, is refused and stays where it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "pdf/native/extract.hpp"
#include "store/schema.hpp"
#include "support/alfa_statement.hpp"
#include "support/db_builder.hpp"
#include "support/statement_values.hpp"
#include "waiting_statement.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kChanged = "файл во входящих изменился во время чтения";

// The statement rows and the files under statement/, inbox left out.
struct Filed {
    std::int64_t statements = 0;
    std::vector<fs::path> files;
};

std::int64_t count_of(const testing::WaitingStatement& w, const std::string& sql) {
    Result<store::Connection> db = store::schema::open(w.context.data.database);
    if (!db) throw std::runtime_error(db.error());
    return testing::query_int(*db, sql);
}

Filed filed(const testing::WaitingStatement& w) {
    Filed found;
    found.statements = count_of(w, "SELECT COUNT(*) FROM statement");
    for (const auto& entry : fs::recursive_directory_iterator(w.context.data.statements)) {
        if (entry.path().parent_path() == w.context.data.inbox || entry.is_directory()) continue;
        found.files.push_back(entry.path());
    }
    return found;
}

// What a test puts at the inbox name in place of the statement, outside the data folder
// where it needs a file there.
struct Swap {
    const char* what;
    std::function<void(const fs::path& inbox_file, const fs::path& outside)> put;
};

const std::vector<Swap>& swaps() {
    static const std::vector<Swap> all = {
        {"a link out of the data folder",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }},
        {"a pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"another bank's statement",
         [](const fs::path& at, const fs::path&) {
             Result<std::string> other = testing::statement_pdf_bytes(testing::layout_pdf(testing::alfa_statement()));
             ASSERT_TRUE(other) << other.error();
             testing::write_file(at, *other);
         }},
    };
    return all;
}

// The inbox name swapped while the statement is read (during its parse) or just before its
// bytes are filed (as its account's folder is made): the first is refused, nothing filed;
// the second files the bytes read, whose digest the row keeps. Either way the outside
// file keeps every byte and whatever was swapped in stays in the inbox.
TEST(InboxReadOnce, ANameSwappedBetweenTheReadAndTheFilingIsNeverFiled) {
    enum class Moment { reading, filing };
    for (const Moment moment : {Moment::reading, Moment::filing}) {
        for (const Swap& swap : swaps()) {
            SCOPED_TRACE(std::string(swap.what) + (moment == Moment::reading ? " while read" : " before filing"));
            testing::WaitingStatement w;
            testing::TempDir outside_dir;
            const fs::path outside = outside_dir / "чужое.pdf";
            testing::write_file(outside, w.bytes);  // the same bytes: only the filed file's name tells them apart
            const fs::path inbox_file = w.inbox_file();
            bool swapped = false;
            const auto swap_once = [&] {
                if (swapped) return;
                swapped = true;
                fs::remove(inbox_file);
                swap.put(inbox_file, outside);
            };
            if (moment == Moment::reading) {
                w.context.read_pdf = [&](const pdf::PdfFile& file, const pdf::Bands& bands) {
                    swap_once();
                    return pdf::native::read_in_process(file, bands);
                };
            } else {
                const files::Writer real = w.context.writer;
                const fs::path statements = w.context.data.statements;
                w.context.writer.make_folder = [&, real, statements](const fs::path& folder) {
                    // The account's folder, two below the statements folder.
                    if (folder.parent_path().parent_path() == statements) swap_once();
                    return real.make_folder(folder);
                };
            }

            const json answer = w.adopt();
            ASSERT_TRUE(swapped) << answer;
            if (HasFatalFailure()) return;
            const Filed now = filed(w);
            if (moment == Moment::reading) {
                EXPECT_EQ(answer.value("ok", true), false) << answer;
                EXPECT_EQ(answer.value("message", ""), kChanged) << answer;
                EXPECT_EQ(answer.value("inbox", ""), testing::kWaitingName) << answer;
                EXPECT_EQ(now.statements, 0);
                EXPECT_TRUE(now.files.empty()) << now.files.front();
            } else {
                ASSERT_EQ(answer.value("ok", false), true) << answer;
                ASSERT_EQ(now.statements, 1);
                ASSERT_EQ(now.files.size(), 1u);
                const fs::path& file = now.files.front();
                ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
                EXPECT_EQ(fs::hard_link_count(file), 1u) << file;
                Result<store::Connection> db = store::schema::open(w.context.data.database);
                ASSERT_TRUE(db) << db.error();
                EXPECT_EQ(sha256::hex_of(testing::file_bytes(file)),
                          testing::query_text(*db, "SELECT file_sha256 FROM statement"));
                EXPECT_EQ(testing::file_bytes(file), w.bytes);
            }
            EXPECT_EQ(testing::file_bytes(outside), w.bytes);
            EXPECT_EQ(fs::hard_link_count(outside), 1u);
            EXPECT_TRUE(fs::exists(fs::symlink_status(inbox_file)));
        }
    }
}

// A file still being written into the inbox while it is adopted: it grows after it was
// read, and the adoption refuses it, files nothing and adds no contract; once it is
// whole and still it is adopted as any other.
TEST(InboxReadOnce, AFileGrowingWhileAdoptedIsRefusedAndNothingIsFiled) {
    testing::WaitingStatement w;
    const fs::path inbox_file = w.inbox_file();
    const std::string more(1 << 20, 'x');
    bool grown = false;
    w.context.read_pdf = [&](const pdf::PdfFile& file, const pdf::Bands& bands) {
        if (!grown) {
            grown = true;
            std::ofstream(inbox_file, std::ios::binary | std::ios::app) << more;
        }
        return pdf::native::read_in_process(file, bands);
    };
    const json answer = w.adopt();
    ASSERT_TRUE(grown) << answer;
    EXPECT_EQ(answer.value("ok", true), false) << answer;
    EXPECT_EQ(answer.value("message", ""), kChanged) << answer;
    const Filed now = filed(w);
    EXPECT_EQ(now.statements, 0);
    EXPECT_TRUE(now.files.empty());
    EXPECT_EQ(count_of(w, "SELECT COUNT(*) FROM contract"), 0);
    EXPECT_EQ(testing::file_bytes(inbox_file), w.bytes + more);

    testing::write_file(inbox_file, w.bytes);
    w.context.read_pdf = pdf::native::read_in_process;
    const json adopted = w.adopt();
    EXPECT_EQ(adopted.value("ok", false), true) << adopted;
    EXPECT_EQ(filed(w).files.size(), 1u);
}

}  // namespace
}  // namespace korvelin
