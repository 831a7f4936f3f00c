// A statement file is read as its content says, whatever its name: a QFX file as OFX, a
// CSV named .txt as a CSV, a PDF named .csv as a PDF; the name's extension only names
// the copies kept. A file past a statement's size is refused in the words of its kind.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bank_file_commands.hpp"
#include "support/bank_files.hpp"
#include "support/sheet_files.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"

namespace korvelin {
namespace {

using nlohmann::json;

using StatementKinds = testing::BankFileCommands;

std::string tbank_pdf() {
    Result<std::string> pdf = testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement()));
    if (!pdf) throw std::runtime_error(pdf.error());
    return *pdf;
}

TEST_F(StatementKinds, EachFileIsReadAsItsContentSaysAndFiledUnderItsOwnName) {
    ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    const struct {
        const char* name;
        std::string bytes;
        const char* level;
        const char* filed_extension;
    } cases[] = {
        {"jan.qfx", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")), "none", ".qfx"},
        {"march.TXT", testing::tbank_csv(), "none", ".txt"},
        {"выписка.csv", tbank_pdf(), "printed", ".csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json reply = bring(c.name, c.bytes, std::string("Счёт ") + c.name);
        ASSERT_EQ(reply["ok"], true) << reply;
        EXPECT_EQ(reply["level"], c.level);
        EXPECT_GT(reply["added"].get<int>(), 0);
        const std::string filed =
            text("SELECT file_path FROM statement WHERE account = '" + reply["folder"].get<std::string>() + "'");
        EXPECT_TRUE(filed.ends_with(c.filed_extension)) << filed;
    }
    EXPECT_TRUE(inbox_files().empty());
}

// A name without an extension waits in the inbox under its kind's.
TEST_F(StatementKinds, ANameWithoutAnExtensionIsGivenItsKinds) {
    const json pdf = import("выписка", tbank_pdf());
    EXPECT_EQ(pdf["message"], "договора нет в справочнике") << pdf;
    EXPECT_EQ(pdf["inbox"], "выписка.pdf");
    const json ofx = import(".ofx-файл", testing::ofx_month_bytes(testing::ofx_month(1, "0.00")));
    EXPECT_EQ(ofx["inbox"], "выписка.ofx-файл") << ofx;
    EXPECT_EQ(inbox_files(), (std::set<std::string>{"выписка.pdf", "выписка.ofx-файл"}));
}

TEST_F(StatementKinds, AFilePastAStatementsSizeIsRefusedInTheWordsOfItsKind) {
    std::string csv = "Дата;Сумма\n";
    csv.resize((std::size_t{51} << 20), 'x');
    std::string pdf = "%PDF-1.4\n";
    pdf.resize((std::size_t{51} << 20), ' ');
    const struct {
        const char* name;
        const std::string& bytes;
        const char* refusal;
    } cases[] = {
        {"big.csv", csv, "файл не открывается: big.csv: файл больше 50 МиБ"},
        {"big.pdf", csv, "файл не открывается: big.pdf: файл больше 50 МиБ"},
        {"big.txt", pdf, "PDF не открывается: big.txt: файл больше 50 МиБ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json reply = import(c.name, c.bytes);
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply["message"], c.refusal);
        EXPECT_EQ(reply["inbox"], nullptr);
        const json preview = call("file_preview", {{"name", c.name}, {"data", testing::bytes_of(c.bytes)}});
        EXPECT_EQ(preview["problems"], json({c.refusal})) << preview.dump().substr(0, 200);
    }
    EXPECT_TRUE(inbox_files().empty());
}

}  // namespace
}  // namespace korvelin
