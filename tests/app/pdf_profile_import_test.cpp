// A PDF of a made-up bank through the commands: its profile saved, the file imported
// through it at its level with every operation, a copy one kopeck off refused, the same
// file again adding nothing, and the next statement of the layout found by its header.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bank_file_commands.hpp"
#include "support/profiled_statement.hpp"
#include "support/statement_pdf.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

using PdfProfileImport = testing::BankFileCommands;

std::string bytes_of(const testing::ProfiledStatement& statement) {
    Result<std::string> pdf = testing::statement_pdf_bytes(statement.pdf);
    if (!pdf) throw std::runtime_error(pdf.error());
    return *pdf;
}

TEST_F(PdfProfileImport, AStatementIsImportedThroughItsProfileAndTheNextFoundByItsHeader) {
    const testing::ProfiledStatement march = testing::profiled_statement({.layout = testing::ProfiledLayout::head_totals});
    // No profile saved yet: the file waits for its mapping.
    const json waiting = import("март.pdf", bytes_of(march));
    EXPECT_EQ(waiting["ok"], false);
    EXPECT_NE(waiting["message"].get<std::string>().find("для файла нет разметки столбцов: март.pdf"), std::string::npos)
        << waiting;
    ASSERT_FALSE(save(march.profile).contains("refused"));

    testing::ProfiledOptions tampered{.layout = testing::ProfiledLayout::head_totals};
    tampered.tampered_row = 3;
    const json off = import("март-2.pdf", bytes_of(testing::profiled_statement(tampered)));
    EXPECT_EQ(off["ok"], false);
    EXPECT_NE(off["message"].get<std::string>().find("не сходится"), std::string::npos) << off;

    const json reply = bring("март.pdf", bytes_of(march), "Счёт из PDF");
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["level"], "printed");
    EXPECT_EQ(reply["added"], march.operations.size());
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), static_cast<std::int64_t>(march.operations.size()));
    EXPECT_EQ(text("SELECT bank || ' ' || bank_name FROM account"), "file " + march.profile.bank);
    for (const testing::ProfiledOperation& op : march.operations) {
        SCOPED_TRACE(op.description);
        EXPECT_EQ(count("SELECT COUNT(*) FROM operation WHERE description = '" + op.description + "'"), 1);
    }
    EXPECT_EQ(import("март.pdf", bytes_of(march))["known"], true);
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), static_cast<std::int64_t>(march.operations.size()));

    // The next month of the layout: found by its header, no profile named.
    testing::ProfiledOptions next{.layout = testing::ProfiledLayout::head_totals, .seed = 2};
    next.first_day = Day{std::chrono::sys_days(march.to) + std::chrono::days{1}};
    const testing::ProfiledStatement april = testing::profiled_statement(next);
    const json found = import("апрель.pdf", bytes_of(april));
    ASSERT_EQ(found["ok"], true) << found;
    EXPECT_EQ(found["added"], april.operations.size());

    // The preview of such a PDF: its pages and words, the profile it matches, its statement.
    const json preview = call("file_preview", {{"name", "апрель.pdf"}, {"data", testing::bytes_of(bytes_of(april))}});
    EXPECT_EQ(preview["format"], "pdf");
    EXPECT_EQ(preview["rows"], json::array());
    EXPECT_EQ(preview["pages"].size(), april.pages) << preview.dump().substr(0, 300);
    EXPECT_FALSE(preview["words"].empty());
    EXPECT_LE(preview["words"].size(), 5000u);
    EXPECT_EQ(preview["profiles"], json({march.profile.name}));
    EXPECT_EQ(preview["statement"]["operations"], april.operations.size()) << preview["problems"];
}

}  // namespace
}  // namespace korvelin
