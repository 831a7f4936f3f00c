// PDFs of made-up banks through the commands: a layout's profile saved, the file imported
// through it at its level with every operation, a copy one kopeck off refused, the same
// file again adding nothing, and the next statement of the layout found by its header;
// for each of the three layouts (printed head and totals, a balance column, debit and
// credit with the turnovers after the rows).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

// The original of the last statement a layout read, for its page to be marked again: none
// before a statement is kept, the newest once two are, the one before when the newest
// original was taken away or changed, none when neither is left; an unknown layout refused.
TEST_F(PdfProfileImport, TheLastFileOfALayoutIsItsNewestOriginalStillKept) {
    const testing::ProfiledStatement march = testing::profiled_statement({.layout = testing::ProfiledLayout::head_totals});
    ASSERT_FALSE(save(march.profile).contains("refused"));
    const json name = {{"name", march.profile.name}};
    EXPECT_EQ(call("file_profile_last_file", name), nullptr);
    EXPECT_EQ(call("file_profile_last_file", {{"name", "Нет такой"}})["refused"], "разметки «Нет такой» нет");

    ASSERT_EQ(bring("март.pdf", bytes_of(march), "Счёт из PDF")["ok"], true);
    const std::string march_file = text("SELECT file_path FROM statement");
    const json first = call("file_profile_last_file", name);
    ASSERT_TRUE(first.is_object()) << first;
    EXPECT_EQ(first["name"], std::filesystem::path(march_file).filename().string());
    EXPECT_EQ(first["data"], testing::bytes_of(bytes_of(march)));

    testing::ProfiledOptions next{.layout = testing::ProfiledLayout::head_totals, .seed = 2};
    next.first_day = day::add_days(march.to, 1);
    const testing::ProfiledStatement april = testing::profiled_statement(next);
    ASSERT_EQ(import("апрель.pdf", bytes_of(april))["ok"], true);
    const std::filesystem::path april_file =
        context_.data.root / text("SELECT file_path FROM statement WHERE file_path <> '" + march_file + "'");
    EXPECT_EQ(call("file_profile_last_file", name)["data"], testing::bytes_of(bytes_of(april)));

    // Another file put in the newest original's place is no statement of the layout.
    std::ofstream(april_file, std::ios::binary | std::ios::trunc) << "%PDF-1.4 другой файл";
    EXPECT_EQ(call("file_profile_last_file", name)["data"], testing::bytes_of(bytes_of(march)));
    std::filesystem::remove(april_file);
    EXPECT_EQ(call("file_profile_last_file", name)["data"], testing::bytes_of(bytes_of(march)));
    std::filesystem::remove(context_.data.root / march_file);
    EXPECT_EQ(call("file_profile_last_file", name), nullptr);
}

// Two places with a point, in kopecks.
std::int64_t kopecks_of(std::string amount) {
    amount.erase(std::remove(amount.begin(), amount.end(), '.'), amount.end());
    return std::stoll(amount);
}

// A layout that prints its closing alone, with no month before it: the preview shows the
// level, opening and closing its import stores, the closing kept for the next month.
TEST_F(PdfProfileImport, APreviewShowsTheClosingTheImportKeeps) {
    testing::ProfiledStatement march = testing::profiled_statement({.layout = testing::ProfiledLayout::debit_credit});
    march.profile.labels->income.reset();
    march.profile.labels->spending.reset();
    ASSERT_FALSE(save(march.profile).contains("refused"));
    const json preview = call("file_preview", {{"name", "март.pdf"}, {"data", testing::bytes_of(bytes_of(march))}});
    EXPECT_EQ(preview["problems"], json::array()) << preview["problems"];
    EXPECT_EQ(preview["statement"]["level"], "none");
    EXPECT_EQ(preview["statement"]["opening"], json());
    EXPECT_EQ(preview["statement"]["closing"], march.closing);

    const json reply = bring("март.pdf", bytes_of(march), "Южный");
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["level"], "none");
    EXPECT_EQ(count("SELECT closing FROM statement"), kopecks_of(march.closing));
}

// Each made-up layout through the commands: the file refused before its profile is
// saved, then imported at the level its checks give, every operation as printed (day,
// amount, the wrapped description whole, its time or document number), a copy with one
// amount a kopeck off refused, the same file adding nothing, the next statement of the
// layout found by its header with no profile named.
struct LayoutCase {
    testing::ProfiledLayout layout;
    std::string label;
    std::string level;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.label; }

class PdfLayoutImport : public testing::BankFileCommands, public ::testing::WithParamInterface<LayoutCase> {
protected:
    // The account's operations as stored, one line each, sorted.
    std::vector<std::string> stored_operations() {
        const std::string all = text(
            "SELECT COALESCE(group_concat(line, char(10)), '') FROM (SELECT book_date || '|' || amount || '|' || "
            "COALESCE(time, '') || '|' || COALESCE(doc_id, '') || '|' || description AS line FROM operation "
            "ORDER BY line)");
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (from < all.size()) {
            const std::size_t end = std::min(all.find('\n', from), all.size());
            lines.push_back(all.substr(from, end - from));
            from = end + 1;
        }
        return lines;
    }
};

std::vector<std::string> printed_operations(const testing::ProfiledStatement& statement) {
    std::vector<std::string> lines;
    for (const testing::ProfiledOperation& op : statement.operations)
        lines.push_back(day::iso(op.day) + "|" + std::to_string(kopecks_of(op.amount)) + "|" + op.time.value_or("") +
                        "|" + op.doc_id.value_or("") + "|" + op.description);
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_P(PdfLayoutImport, IsImportedWithEveryOperationAndTheNextStatementFoundByItsHeader) {
    const LayoutCase& c = GetParam();
    // Enough rows for pages of every layout.
    const testing::ProfiledStatement march = testing::profiled_statement({.layout = c.layout, .rows = 90});
    ASSERT_GT(march.pages, 1u);
    const json waiting = import("март.pdf", bytes_of(march));
    EXPECT_EQ(waiting["ok"], false);
    EXPECT_NE(waiting["message"].get<std::string>().find("для файла нет разметки столбцов: март.pdf"), std::string::npos)
        << waiting;
    ASSERT_FALSE(save(march.profile).contains("refused"));

    testing::ProfiledOptions tampered{.layout = c.layout, .rows = 90};
    tampered.tampered_row = 3;
    const json off = import("март-сбой.pdf", bytes_of(testing::profiled_statement(tampered)));
    EXPECT_EQ(off["ok"], false);
    EXPECT_NE(off["message"].get<std::string>().find("не сходится"), std::string::npos) << off;
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 0);

    const json reply = bring("март.pdf", bytes_of(march), "Счёт " + c.label);
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_EQ(reply["level"], c.level);
    EXPECT_EQ(reply["added"], march.operations.size());
    EXPECT_EQ(stored_operations(), printed_operations(march));
    EXPECT_EQ(text("SELECT contract FROM statement"), march.account);
    EXPECT_EQ(text("SELECT bank || ' ' || bank_name FROM account"), "file " + march.profile.bank);

    const json again = import("март-ещё.pdf", bytes_of(march));
    EXPECT_EQ(again["known"], true) << again;
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), static_cast<std::int64_t>(march.operations.size()));

    testing::ProfiledOptions next{.layout = c.layout, .rows = 90, .seed = 2};
    next.first_day = day::add_days(march.to, 1);
    const testing::ProfiledStatement april = testing::profiled_statement(next);
    const json found = import("апрель.pdf", bytes_of(april));
    ASSERT_EQ(found["ok"], true) << found;
    EXPECT_EQ(found["added"], april.operations.size());
    std::vector<std::string> both = printed_operations(march);
    for (const std::string& line : printed_operations(april)) both.push_back(line);
    std::sort(both.begin(), both.end());
    EXPECT_EQ(stored_operations(), both);
}

INSTANTIATE_TEST_SUITE_P(
    EachLayout, PdfLayoutImport,
    ::testing::Values(LayoutCase{testing::ProfiledLayout::head_totals, "head_totals", "printed"},
                      LayoutCase{testing::ProfiledLayout::balance_column, "balance_column", "balance"},
                      LayoutCase{testing::ProfiledLayout::debit_credit, "debit_credit", "printed"}),
    [](const ::testing::TestParamInfo<LayoutCase>& c) { return c.param.label; });

}  // namespace
}  // namespace korvelin
