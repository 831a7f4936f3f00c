// Statements are never written through a link planted in the statements folder: a file
// sent to the inbox and a statement filed under its account each refuse one with a
// sentence naming it, and nothing lands where the link points.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "import/inbox_name.hpp"
#include "import/pipeline.hpp"
#include "store/paths.hpp"
#include "support/days.hpp"
#include "support/db_builder.hpp"
#include "support/import_file.hpp"
#include "support/pipeline_fixture.hpp"
#include "support/statement_pdf.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;
using testing::ymd;

constexpr std::string_view kLinkWords = "ссылка: по ссылкам в папке данных ничего не записывается";

// is_empty throws when the folder is gone, so a removed target fails the test as well.
bool empty_folder(const fs::path& folder) { return fs::is_empty(folder); }

// Looks for the link's path followed by the fixed words anywhere in the message, since callers may
// put their own prefix in front, as the inbox does.
void expect_refused_naming(const std::string& message, const fs::path& link) {
    EXPECT_NE(message.find(link.string() + " — " + std::string(kLinkWords)), std::string::npos) << message;
}

TEST(DataFolderLinks, AnInboxOrStatementsFolderLinkTakesNoFile) {
    struct Case {
        const char* what;
        fs::path link;  // under the data folder
    };
    // In the second case the link is the parent of the inbox, so looking at the last path
    // component alone would miss it.
    const std::vector<Case> cases = {
        {"inbox", fs::path("statement") / "inbox"},
        {"statements", fs::path("statement")},
    };
    const std::vector<std::uint8_t> pdf = {'%', 'P', 'D', 'F', '-', '1', '.', '4'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        const fs::path root = dir / "data-root";
        const fs::path outside = dir / "outside";
        // Only the parent is created, because create_symlink fails when something already stands
        // at the link's own path.
        fs::create_directories((root / c.link).parent_path());
        // The link's target really exists, so a write that followed the link would leave a file
        // there for the last check to find.
        fs::create_directories(outside);
        fs::create_symlink(outside, root / c.link);
        auto written = write_inbox_file(store::data_folder(root), files::real_writer(), "выписка.pdf", pdf);
        ASSERT_FALSE(written) << written->path.string();
        EXPECT_TRUE(written.error().starts_with("папка входящих: ")) << written.error();
        expect_refused_naming(written.error(), root / c.link);
        EXPECT_TRUE(empty_folder(outside));
    }
}

TEST(DataFolderLinks, AnAccountFolderLinkFilesNothingAndTheInboxKeepsTheFile) {
    testing::PipelineFixture f;
    const fs::path outside = f.dir / "outside";
    fs::create_directories(outside);
    fs::create_directories(f.folder.statements);
    // The link stands one level above the account's own folder t-bank/karta, so the refusal must
    // name this upper component.
    fs::create_symlink(outside, f.folder.statements / "t-bank");

    // This import starts from the file itself, so the PDF has to be a readable statement;
    // otherwise it would be refused before filing is reached.
    const testing::Layout layout = testing::tbank_statement_of(
        ymd(2024, 3, 1), ymd(2024, 3, 31), ymd(2024, 4, 1), {{ymd(2024, 3, 5), 3'000'000, "Зарплата"}});
    auto bytes = testing::statement_pdf_bytes(testing::layout_pdf(layout));
    ASSERT_TRUE(bytes) << bytes.error();
    const fs::path file = f.inbox_file("выписка.pdf", *bytes);

    auto outcome = testing::import_statement_file(file, f.registry, f.db, f.effects);
    ASSERT_FALSE(outcome);
    expect_refused_naming(outcome.error(), f.folder.statements / "t-bank");
    EXPECT_TRUE(empty_folder(outside));
    // The refused file stays in the inbox byte for byte, so the refusal loses nothing.
    EXPECT_EQ(testing::file_bytes(file), *bytes);
}

}  // namespace
}  // namespace korvelin::import
