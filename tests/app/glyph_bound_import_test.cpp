// The longest honest statements the text layer reads are imported whole, through the
// program's reading child: the answer's bounds sit above what they give. The T-Bank
// statement at the text layer's glyph bound, and the Yandex one, denser still in lines,
// at the bound of the text layer's work, which it meets first; one glyph more than the
// T-Bank one holds is refused by the glyph bound, not by the answer's. The densest of all
// in lines, T-Bank's of its densest rows at its work bound, is read whole in the child.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "commands/app.hpp"
#include "commands/statements.hpp"
#include "parsers/domrf_archive.hpp"
#include "pdf/native/extract.hpp"
#include "shell/pdf_answer.hpp"
#include "pdf/native/budget.hpp"
#include "shell/pdf_child.hpp"
#include "state/app_state.hpp"
#include "support/must.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"
#include "support/yandex_statement.hpp"

namespace korvelin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::size_t glyphs_of(const testing::Layout& layout) { return testing::shown_glyphs(testing::layout_pdf(layout)); }

class LongestStatements : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "a checking build reads these statements past the child's processor time";
#endif
        context_.read_pdf = shell::pdf_child_reader();
    }

    records::ImportReply import(const std::string& name, const testing::Layout& layout) {
        const std::string bytes = testing::must(testing::statement_pdf_bytes(testing::layout_pdf(layout)));
        state::AppState state{context_.data.database, context_.opener};
        const commands::App app{.context = context_, .state = state, .emit = {}};
        return commands::import_pdf(app, records::ImportPdfArgs{.name = name, .data = records::Bytes(bytes.begin(), bytes.end()), .file = std::nullopt, .profile = std::nullopt, .balances = std::nullopt, .accept_unchecked = std::nullopt});
    }

    testing::TempDir data_;
    testing::TestLedger ledger_{data_.path()};
    context::Context context_ = testing::test_context(data_.path());
};

TEST_F(LongestStatements, TheTBankOneAtTheGlyphBoundImportsWholeAndOneGlyphMoreIsRefusedByThatBound) {
    ledger_.account("t-bank/karta", "Карта", "40817810000000012345");
    testing::Layout layout = testing::long_tbank_statement(testing::kTBankPagesAtGlyphBound);
    const std::size_t glyphs = glyphs_of(layout);
    ASSERT_LE(glyphs, pdf::native::kDocumentGlyphs);
    ASSERT_GT(glyphs_of(testing::long_tbank_statement(testing::kTBankPagesAtGlyphBound + 1)),
              pdf::native::kDocumentGlyphs);

    const records::ImportReply whole = import("выписка.pdf", layout);
    EXPECT_TRUE(whole.ok) << whole.message;
    EXPECT_EQ(whole.added, static_cast<std::uint64_t>(testing::kTBankPagesAtGlyphBound) * 20);

    // The glyphs the bound leaves, and one more, at the foot of the last page.
    layout.push_back({static_cast<unsigned>(testing::kTBankPagesAtGlyphBound - 1), 56, 24,
                      std::string(pdf::native::kDocumentGlyphs - glyphs + 1, 'x')});
    const records::ImportReply refused = import("выписка с лишним знаком.pdf", layout);
    EXPECT_FALSE(refused.ok);
    EXPECT_THAT(refused.message, HasSubstr("слишком много символов в документе")) << refused.message;
    EXPECT_THAT(refused.message, Not(HasSubstr("больше строк"))) << refused.message;
}

TEST_F(LongestStatements, TheYandexOneAtTheWorkBoundImportsWhole) {
    ledger_.account("yandex/schet", "Яндекс", "40817810700001234567");
    const records::ImportReply whole =
        import("выписка Яндекса.pdf", testing::long_yandex_statement(testing::kYandexPagesAtWorkBound));
    EXPECT_TRUE(whole.ok) << whole.message;
    EXPECT_EQ(whole.added, static_cast<std::uint64_t>(testing::kYandexPagesAtWorkBound) * 20);
}

// The densest statement of the layouts in lines, T-Bank's rows with one word and no card
// cell, at the most pages the text layer's work bound reads: read in the program's reading
// child over the three bands an import asks for, its answer, the most lines an honest
// statement gives, comes whole within the answer's bounds; a page more is refused by the
// work bound, not by the answer's. (Its import is the other two statements' road.)
TEST_F(LongestStatements, TheDensestOneAtTheWorkBoundIsReadWholeWithinTheLineBound) {
    const pdf::Bands bands = {std::nullopt, parsers::domrf_archive::kDebitBand, parsers::domrf_archive::kCreditBand};
    const auto bytes_of = [](int pages) {
        return testing::must(testing::statement_pdf_bytes(testing::layout_pdf(testing::dense_tbank_statement(pages))));
    };
    const std::string bytes = bytes_of(testing::kTBankDensePagesAtWorkBound);
    const auto lines = shell::read_pdf_in_child(pdf::PdfFile{"выписка.pdf", bytes}, bands);
    ASSERT_TRUE(lines) << lines.error();
    const std::size_t total = lines->at(0).size() + lines->at(1).size() + lines->at(2).size();
    std::printf("[ figure ] %d pages: %zu lines of at most %zu\n", testing::kTBankDensePagesAtWorkBound, total,
                shell::AnswerBounds{}.lines);
    EXPECT_LE(total, shell::AnswerBounds{}.lines);
    EXPECT_GT(total, shell::AnswerBounds{}.lines * 9 / 10);

    const auto past =
        pdf::native::extract_lines_from_bytes(bytes_of(testing::kTBankDensePagesAtWorkBound + 1), "выписка.pdf", bands);
    ASSERT_FALSE(past);
    EXPECT_THAT(past.error(), HasSubstr("операций")) << past.error();
}

}  // namespace
}  // namespace korvelin
