// What the page walk says about files it cannot read, and how little a damaged content
// takes with it.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "pdf/native/extract.hpp"
#include "pdf/statement_size.hpp"
#include "pdf/walk_pdf.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::pdf::native {
namespace {

using korvelin::testing::TempDir;
using korvelin::testing::WalkPdf;

// Binary mode keeps the bytes as given. The stream closes on return, so the file is complete
// before a test reads it.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The reader's own English text never reaches the user: what it means, in Russian,
// stands alone after the file's name (the English goes to the log).
TEST(PdfWalkErrors, FileThatIsNoPdfNamesThePathOnce) {
    TempDir dir;
    struct Case {
        std::string name;
        std::string bytes;
        std::string meaning;
    };
    // The cut file has a header but stops inside its first object, so it counts as damaged and not
    // as another format. In the late one the header starts at offset 1100, beyond the first 1024
    // bytes where readers look for it.
    for (const Case& c : std::vector<Case>{{"выписка.pdf", "Это текст, а не PDF.\n", "файл не является PDF"},
                                           {"empty.pdf", "", "файл не является PDF"},
                                           {"cut.pdf", "%PDF-1.7\n1 0 obj\n<<", "файл повреждён"},
                                           {"late.pdf", std::string(1100, ' ') + "%PDF-1.7\n", "файл не является PDF"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        write_file(path, c.bytes);
        auto lines = extract_lines(path);
        ASSERT_FALSE(lines.ok());
        // Comparing the whole message also catches a path named twice or English text left at its
        // end.
        EXPECT_EQ(lines.error(), "PDF не открывается: " + path + ": " + c.meaning);
    }
}

// The same one-page file encrypted with `user` as its user password.
std::string encrypted(const std::string& user) {
    // The PDF is built plain, then read back and rewritten by qpdf with encryption. `plain` has to
    // live until write() is done, because `source` reads from it.
    WalkPdf pdf;
    pdf.add_page("BT /F1 10 Tf 50 700 Td (Secret) Tj ET");
    const std::string plain = pdf.bytes();
    QPDF source;
    source.processMemoryFile("plain.pdf", plain.data(), plain.size());
    QPDFWriter writer(source);
    writer.setOutputMemory();
    // The owner password is set even when `user` is empty, and all permissions are granted, so the
    // user password alone decides whether the file opens.
    writer.setR6EncryptionParameters(user.c_str(), "владелец", true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    // The length is passed because encrypted bytes may contain zeros, which would end a C string
    // early.
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

TEST(PdfWalkErrors, AFileLockedByAPasswordSaysSo) {
    auto lines = extract_lines_from_bytes(encrypted("секрет"), "закрыт.pdf", {std::nullopt});
    ASSERT_FALSE(lines.ok());
    EXPECT_EQ(lines.error(), "PDF не открывается: закрыт.pdf: файл защищён паролем");
}

// A reader tries the empty password by itself, so such a file opens without asking, though its
// content is still encrypted and has to be decrypted.
TEST(PdfWalkErrors, AFileEncryptedWithAnEmptyUserPasswordReads) {
    auto lines = extract_lines_from_bytes(encrypted(""), "открыт.pdf", {std::nullopt});
    ASSERT_TRUE(lines.ok()) << lines.error();
    ASSERT_EQ(lines->front().size(), 1u);
    EXPECT_EQ(lines->front()[0].text, "Secret");
}

TEST(PdfWalkErrors, MissingFile) {
    TempDir dir;
    // The path lies in a fresh directory and nothing is written there, so opening it must fail.
    const std::string path = (dir / "нет.pdf").string();
    auto lines = extract_lines(path);
    ASSERT_FALSE(lines.ok());
    EXPECT_EQ(lines.error(), "PDF не открывается: " + path + ": файл не открывается");
}

// The reader of tests and the fuzzer bounds a file's size as every other entry does:
// past 50 MiB, by its path (a sparse file: none of it is read) or by its bytes.
TEST(PdfWalkErrors, AFilePastAStatementsSizeIsRefusedUnread) {
    TempDir dir;
    const std::filesystem::path big = dir / "big.pdf";
    write_file(big.string(), "%PDF-1.4\n");
    // One byte over the bound is the smallest size that must be refused. The file keeps its PDF
    // header, so only its size can be the reason.
    std::filesystem::resize_file(big, kMaxStatementBytes + 1);
    const std::string refusal = "PDF не открывается: " + big.string() + ": файл больше 50 МиБ";
    const Result<BandLines> by_path = read_in_process(PdfFile{big, std::nullopt}, {std::nullopt});
    ASSERT_FALSE(by_path.ok());
    EXPECT_EQ(by_path.error(), refusal);
    const auto by_name = extract_lines(big.string());
    ASSERT_FALSE(by_name.ok());
    EXPECT_EQ(by_name.error(), refusal);
    // These bytes are all zeros and have no PDF header. Expecting the same refusal shows that the
    // size is checked before the content.
    const std::string held(kMaxStatementBytes + 1, '\0');
    const Result<BandLines> by_bytes = read_in_process(PdfFile{big, held}, {std::nullopt});
    ASSERT_FALSE(by_bytes.ok());
    EXPECT_EQ(by_bytes.error(), refusal);
}

TEST(PdfWalkErrors, ContentSyntaxErrorDropsOnlyThatContent) {
    WalkPdf pdf;
    // The stray ")" comes after the form's text is complete, yet that text is expected to be lost
    // too: an error drops the whole content it stands in.
    QPDFObjectHandle broken_form = pdf.objects.pdf.newStream(std::string("BT /F1 10 Tf 50 600 Td (Form) Tj ET )"));
    broken_form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    const std::string with_form = "<< /Font << /F1 " + pdf.font + " >> /XObject << /Bad " +
                                  testing::PdfObjects::ref(broken_form) + " >> >>";
    pdf.add_page("BT /F1 10 Tf 50 700 Td (First) Tj ET");
    pdf.add_page("BT /F1 10 Tf 50 700 Td (Second) Tj ET BT (unterminated");
    // The form fails while this page is being walked, but the page's own text was in a separate
    // content and must stay.
    pdf.add_page_with(pdf.objects.stream("BT /F1 10 Tf 50 700 Td (Third) Tj ET /Bad Do"), with_form);
    TempDir dir;
    const std::string path = (dir / "broken.pdf").string();
    write_file(path, pdf.bytes());
    auto lines = extract_lines(path);
    ASSERT_TRUE(lines.ok()) << lines.error();
    // extract_lines gives one flat list, not a list for each band. "Second" is missing although it
    // was shown before the unterminated string, and so is "Form".
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0].text, "First");
    EXPECT_EQ((*lines)[1].text, "Third");
    // Pages count from 0 and the broken one keeps its place, so the third page is 2.
    EXPECT_EQ((*lines)[1].page, 2u);
}

TEST(PdfWalkErrors, UndecodableContentGivesAnEmptyPage) {
    WalkPdf pdf;
    // Makes a stream of plain text whose dictionary claims the given filter, and returns a
    // reference to it. "Hidden" would appear only if the raw bytes were read as content after
    // decoding failed.
    auto undecodable = [&](const char* filter) {
        QPDFObjectHandle s = pdf.objects.pdf.newStream(std::string("BT /F1 10 Tf 50 700 Td (Hidden) Tj ET"));
        s.getDict().replaceKey("/Filter", QPDFObjectHandle::newName(filter));
        return testing::PdfObjects::ref(s);
    };
    pdf.add_page("BT /F1 10 Tf 50 700 Td (First) Tj ET");
    pdf.add_page_with(undecodable("/FlateDecode"), pdf.resources());  // bytes that are no Flate data
    pdf.add_page("BT /F1 10 Tf 50 700 Td (Last) Tj ET");
    // Here the filter's name is unknown, while above the filter is known but its data is bad. Both
    // must leave an empty page and let the walk go on.
    pdf.add_page_with(undecodable("/NoSuchDecode"), pdf.resources());
    auto lists = extract_lines_from_bytes(pdf.bytes(), "t.pdf", {std::nullopt});
    ASSERT_TRUE(lists.ok()) << lists.error();
    ASSERT_EQ(lists->front().size(), 2u);
    EXPECT_EQ(lists->front()[0].text, "First");
    EXPECT_EQ(lists->front()[1].text, "Last");
    // "Last" is on the third page: the empty second page still counts.
    EXPECT_EQ(lists->front()[1].page, 2u);
}

}  // namespace
}  // namespace korvelin::pdf::native
