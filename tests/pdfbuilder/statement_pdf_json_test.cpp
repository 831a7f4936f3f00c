/*
 * Checks how a JSON layout becomes a StatementPdf and how the built command turns a layout file
 * into a PDF. The reader is called directly for defaults and refusals; the command runs as a
 * separate process and is judged by its exit status, stderr and output file. One full layout
 * serves both halves, so the command's file can be compared byte for byte with the library's
 * result.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "pdfbuilder/run_command.hpp"
#include "support/statement_pdf.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::testing {
namespace {

// Sets all four options away from their defaults, so a key that was dropped would show. An empty
// page may be written as {} or with an empty texts list.
const char* const kFullLayout = R"({
  "font": "truetype", "compress": false, "in_form": true, "flipped": true,
  "pages": [
    {"texts": [{"x": 56, "top": 800.5, "text": "Итого: 1 000,00 ₽", "size": 8, "space_gap": -300},
               {"x": 300, "top": 700, "text": "Расходы"}]},
    {},
    {"texts": []}
  ]
})";

TEST(StatementPdfJson, ReadsEveryKeyAndDefaultsTheRest) {
    auto doc = statement_pdf_from_json(kFullLayout);
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->font, PdfFontKind::truetype);
    EXPECT_FALSE(doc->compress);
    EXPECT_TRUE(doc->in_form);
    EXPECT_TRUE(doc->flipped);
    ASSERT_EQ(doc->pages.size(), 3u);
    ASSERT_EQ(doc->pages[0].texts.size(), 2u);
    EXPECT_TRUE(doc->pages[1].texts.empty());
    const auto& first = doc->pages[0].texts[0];
    EXPECT_EQ(first.x, 56);
    EXPECT_EQ(first.top, 800.5);
    EXPECT_EQ(first.text, "Итого: 1 000,00 ₽");
    EXPECT_EQ(first.size, 8);
    EXPECT_EQ(first.space_gap, -300);
    const auto& second = doc->pages[0].texts[1];
    // The second text leaves out size and space_gap: size falls back to 9, and the gap stays
    // absent, which is not the same as a gap of 0.
    EXPECT_EQ(second.size, 9);
    EXPECT_FALSE(second.space_gap.has_value());

    // pages is the one required key at the top level, and its list may be empty.
    auto minimal = statement_pdf_from_json(R"({"pages": []})");
    ASSERT_TRUE(minimal.ok()) << minimal.error();
    EXPECT_EQ(minimal->font, PdfFontKind::type0);
    EXPECT_TRUE(minimal->compress);
    EXPECT_FALSE(minimal->in_form);
    EXPECT_FALSE(minimal->flipped);
}

TEST(StatementPdfJson, RefusesMisspeltOrMistypedKeys) {
    // Unknown keys are refused in the document, in a page and in a text, so a misspelt option
    // can't silently fall back to its default. Pages and texts are counted from 1.
    const std::pair<const char*, const char*> cases[] = {
        {"{", "описание PDF не читается как JSON: "},
        {"[]", "описание PDF: ожидается объект"},
        {R"({"pages": [], "fonts": "type0"})", "описание PDF: неизвестный ключ «fonts»"},
        {R"({"pages": [], "font": "type1"})",
         "описание PDF: «font»: ожидается \"type0\" или \"truetype\", а не \"type1\""},
        {R"({"pages": [], "compress": "yes"})", "описание PDF: «compress»: ожидается true или false"},
        {R"({"font": "type0"})", "описание PDF: «pages»: ожидается массив страниц"},
        {R"({"pages": [{"text": []}]})", "описание PDF: страница 1: неизвестный ключ «text»"},
        {R"({"pages": [{"texts": {}}]})", "описание PDF: страница 1: «texts»: ожидается массив"},
        {R"({"pages": [{}, {"texts": [{"x": 1, "top": 2, "text": "a", "sise": 8}]}]})",
         "описание PDF: страница 2, текст 1: неизвестный ключ «sise»"},
        {R"({"pages": [{"texts": [{"top": 2, "text": "a"}]}]})",
         "описание PDF: страница 1, текст 1: нет ключа «x»"},
        {R"({"pages": [{"texts": [{"x": "56", "top": 2, "text": "a"}]}]})",
         "описание PDF: страница 1, текст 1: «x»: ожидается число"},
        {R"({"pages": [{"texts": [{"x": 1, "top": 2, "text": 5}]}]})",
         "описание PDF: страница 1, текст 1: «text»: ожидается строка"},
    };
    for (const auto& [json, error] : cases) {
        auto doc = statement_pdf_from_json(json);
        ASSERT_FALSE(doc.ok()) << json;
        // Prefix match: for text that is not JSON the expected message stops at the colon, and the
        // detail after it is left open.
        EXPECT_EQ(doc.error().rfind(error, 0), 0u) << json << "\n" << doc.error();
    }
}

// KORVELIN_MAKE_STATEMENT_PDF: the built command, named by the build.
std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the bytes untouched for the comparison. A file that can't be opened reads
    // as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CommandOutput make_statement_pdf(const std::string& args) {
    // args goes to the shell as it stands, so callers quote each path themselves.
    return run_command(shell_quote(KORVELIN_MAKE_STATEMENT_PDF) + " " + args);
}

TEST(MakeStatementPdf, WritesWhatTheLibraryBuildsFromTheSameLayout) {
    TempDir dir;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(dir / "layout.json") << kFullLayout;
    auto result = make_statement_pdf(shell_quote((dir / "layout.json").string()) + " " +
                                     shell_quote((dir / "out.pdf").string()));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Equal bytes rest on the builder giving the same output for the same layout, in another
    // process too.
    auto expected = statement_pdf_bytes(*statement_pdf_from_json(kFullLayout));
    ASSERT_TRUE(expected.ok());
    EXPECT_EQ(read_file(dir / "out.pdf"), *expected);
}

TEST(MakeStatementPdf, ReportsABadLayoutAndWritesNothing) {
    TempDir dir;
    std::ofstream(dir / "layout.json") << R"({"pages": [], "fonts": "type0"})";
    const auto layout = dir / "layout.json";
    const auto out = dir / "out.pdf";
    auto result = make_statement_pdf(shell_quote(layout.string()) + " " + shell_quote(out.string()));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, layout.string() + ": описание PDF: неизвестный ключ «fonts»\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    result = make_statement_pdf(shell_quote((dir / "missing.json").string()) + " " + shell_quote(out.string()));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "описание PDF не читается: " + (dir / "missing.json").string() + "\n");

    // One argument instead of two is a usage error, with status 2 to tell it from a layout that
    // failed.
    result = make_statement_pdf(shell_quote(layout.string()));
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("использование: make-statement-pdf"), std::string::npos);
}

}  // namespace
}  // namespace korvelin::testing
