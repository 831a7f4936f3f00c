// The text layer reads every statement the tests make exactly as it always has: every
// line's text, page and unrounded-then-rounded coordinates, under the full width and the
// archive layout's two bands, summed up as one digest per PDF. A change that moves a
// single byte of a single line shows here; after a deliberate change, the failure
// prints the new table.
#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <string>

#include "base/unicode.hpp"
#include "pdf/golden_pdfs.hpp"
#include "pdf/native/extract.hpp"

namespace korvelin::pdf::native {
namespace {

// Shortest text that reads back as the same double, since to_chars gets neither a format nor a
// precision: 50.5 gives 50.5, and 700.0 gives 700. Two different finite values therefore never
// share a text, while std::to_string would stop at six decimals and hide a smaller shift. The
// result does not depend on the locale either.
std::string number_text(double v) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer cannot run out and the error code in the result needs no check.
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
    // to_chars writes no terminating zero, so the end of the text has to come from the returned
    // pointer.
    return std::string(buffer, written.ptr);
}

// Under the full width and the archive layout's two bands.
Result<std::vector<std::vector<TextLine>>> extract_all(const testing::NamedPdf& pdf) {
    // The order of this list gives each extraction its number in read_back: 0 for the full width,
    // 1 for the band from 300 to 335, 2 for the one from 380 to 400. Reordering it changes the
    // digests even if every line stays the same. The file name is one fixed label, so pdf.name has
    // no way into the result.
    return extract_lines_from_bytes(pdf.bytes, "golden.pdf",
                                    {std::nullopt, assemble::Band{300, 335}, assemble::Band{380, 400}});
}

// The lines of all three extractions, or the error, in one text.
std::string read_back(const testing::NamedPdf& pdf) {
    // One result covers all three extractions, so an error stands in place of every list, not just
    // of one band.
    auto lists = extract_all(pdf);
    // An error is an outcome to pin like any other: its wording is hashed, so a PDF that starts to
    // fail, stops failing or fails with another message gets a different digest.
    if (!lists) return "error\t" + lists.error() + "\n";
    std::string out;
    // The number goes in front of each line because the three lists run together in one text.
    // Without it, a line that left the end of one band for the start of the next could leave the
    // text unchanged.
    for (std::size_t band = 0; band < lists->size(); ++band) {
        for (const TextLine& line : (*lists)[band]) {
            // Lines are written in the order the extraction returned them and are not sorted, so a
            // change of order shows too. The coordinates go y first, then x: a line at x 50.5 and
            // y 700 has 700, a tab and 50.5 before its text.
            out += std::to_string(band) + '\t' + std::to_string(line.page) + '\t' + number_text(line.y) + '\t' +
                   number_text(line.x) + '\t' + line.text + '\n';
        }
    }
    // A PDF that reads without an error but yields no lines gives an empty text, which still
    // differs from the text of a failure.
    return out;
}

// Taken from the text layer as it read these PDFs before it kept fonts across pages and
// read content with its own tokenizer.
const std::map<std::string, std::string> kDigests = {
    {"alfa", "338e45c5b4cda875d06c8c3e8dc4277917f728c7d27334f82df82f1f5c5e5e3c"},
    {"alfa/form", "338e45c5b4cda875d06c8c3e8dc4277917f728c7d27334f82df82f1f5c5e5e3c"},
    {"alfa/flipped", "338e45c5b4cda875d06c8c3e8dc4277917f728c7d27334f82df82f1f5c5e5e3c"},
    {"alfa/truetype", "338e45c5b4cda875d06c8c3e8dc4277917f728c7d27334f82df82f1f5c5e5e3c"},
    {"cifra", "098efe1de7c55392670c1cca028037093c9081ae8430a8ad6e490c63c3e65d39"},
    {"cifra/form", "098efe1de7c55392670c1cca028037093c9081ae8430a8ad6e490c63c3e65d39"},
    {"cifra/flipped", "098efe1de7c55392670c1cca028037093c9081ae8430a8ad6e490c63c3e65d39"},
    {"cifra/truetype", "098efe1de7c55392670c1cca028037093c9081ae8430a8ad6e490c63c3e65d39"},
    {"domrf", "a6c57566303d08b1a0ce2a6b1a8628a6f0201789f2fe1d2cea91cd756ae7205c"},
    {"domrf/form", "a6c57566303d08b1a0ce2a6b1a8628a6f0201789f2fe1d2cea91cd756ae7205c"},
    {"domrf/flipped", "a6c57566303d08b1a0ce2a6b1a8628a6f0201789f2fe1d2cea91cd756ae7205c"},
    {"domrf/truetype", "a6c57566303d08b1a0ce2a6b1a8628a6f0201789f2fe1d2cea91cd756ae7205c"},
    {"domrf-archive", "d004e285bbd8a96bda4eb689ecb5c73c07bea8636cd8472ebfb74eb50ce68352"},
    {"domrf-archive/form", "d004e285bbd8a96bda4eb689ecb5c73c07bea8636cd8472ebfb74eb50ce68352"},
    {"domrf-archive/flipped", "d004e285bbd8a96bda4eb689ecb5c73c07bea8636cd8472ebfb74eb50ce68352"},
    {"domrf-archive/truetype", "d004e285bbd8a96bda4eb689ecb5c73c07bea8636cd8472ebfb74eb50ce68352"},
    {"freedom", "b00e44f5e60eeb532d07826676e90c488c57b5887f2c9d359d9a6d3ec76f9fa0"},
    {"freedom/form", "b00e44f5e60eeb532d07826676e90c488c57b5887f2c9d359d9a6d3ec76f9fa0"},
    {"freedom/flipped", "b00e44f5e60eeb532d07826676e90c488c57b5887f2c9d359d9a6d3ec76f9fa0"},
    {"freedom/truetype", "b00e44f5e60eeb532d07826676e90c488c57b5887f2c9d359d9a6d3ec76f9fa0"},
    {"ozon", "6c3425bb7de40d7903b38579206ddf9081807cb294b724c84a7aa07e0f8330f3"},
    {"ozon/form", "6c3425bb7de40d7903b38579206ddf9081807cb294b724c84a7aa07e0f8330f3"},
    {"ozon/flipped", "6c3425bb7de40d7903b38579206ddf9081807cb294b724c84a7aa07e0f8330f3"},
    {"ozon/truetype", "6c3425bb7de40d7903b38579206ddf9081807cb294b724c84a7aa07e0f8330f3"},
    {"rshb", "6570ed8a7a2dc7d85ea1086ac70725b19513cbb75d09b4fd482132e2354b0bd1"},
    {"rshb/form", "6570ed8a7a2dc7d85ea1086ac70725b19513cbb75d09b4fd482132e2354b0bd1"},
    {"rshb/flipped", "6570ed8a7a2dc7d85ea1086ac70725b19513cbb75d09b4fd482132e2354b0bd1"},
    {"rshb/truetype", "6570ed8a7a2dc7d85ea1086ac70725b19513cbb75d09b4fd482132e2354b0bd1"},
    {"sber", "5ea34c107fd09b4fa5d0e7a45f44d7617b461b632876341576eee0872e9dab88"},
    {"sber/form", "5ea34c107fd09b4fa5d0e7a45f44d7617b461b632876341576eee0872e9dab88"},
    {"sber/flipped", "5ea34c107fd09b4fa5d0e7a45f44d7617b461b632876341576eee0872e9dab88"},
    {"sber/truetype", "5ea34c107fd09b4fa5d0e7a45f44d7617b461b632876341576eee0872e9dab88"},
    {"tbank", "34be451f8e633a3e12197e0e211c6589bde99a93ebf98825283a61f592b0cd72"},
    {"tbank/form", "34be451f8e633a3e12197e0e211c6589bde99a93ebf98825283a61f592b0cd72"},
    {"tbank/flipped", "34be451f8e633a3e12197e0e211c6589bde99a93ebf98825283a61f592b0cd72"},
    {"tbank/truetype", "34be451f8e633a3e12197e0e211c6589bde99a93ebf98825283a61f592b0cd72"},
    {"tbank-empty", "dee74190dd3b0c506c9202f5a216f347d8c19c4f6e8ef9c8273cf8d4f4a169c2"},
    {"tbank-empty/form", "dee74190dd3b0c506c9202f5a216f347d8c19c4f6e8ef9c8273cf8d4f4a169c2"},
    {"tbank-empty/flipped", "dee74190dd3b0c506c9202f5a216f347d8c19c4f6e8ef9c8273cf8d4f4a169c2"},
    {"tbank-empty/truetype", "dee74190dd3b0c506c9202f5a216f347d8c19c4f6e8ef9c8273cf8d4f4a169c2"},
    {"tbank-long", "e51ee054957746a000e02c2461c38d2592366f65d8adcd314c0c20dc72e3f809"},
    {"tbank-long/form", "e51ee054957746a000e02c2461c38d2592366f65d8adcd314c0c20dc72e3f809"},
    {"tbank-long/flipped", "e51ee054957746a000e02c2461c38d2592366f65d8adcd314c0c20dc72e3f809"},
    {"tbank-long/truetype", "e51ee054957746a000e02c2461c38d2592366f65d8adcd314c0c20dc72e3f809"},
    {"yandex", "0224bfa9b690f2ddfd8beb187d281883e606088041a9d92a9b65057e28cfd02a"},
    {"yandex/form", "0224bfa9b690f2ddfd8beb187d281883e606088041a9d92a9b65057e28cfd02a"},
    {"yandex/flipped", "0224bfa9b690f2ddfd8beb187d281883e606088041a9d92a9b65057e28cfd02a"},
    {"yandex/truetype", "0224bfa9b690f2ddfd8beb187d281883e606088041a9d92a9b65057e28cfd02a"},
    {"yandex-long", "1122614f67ffc2c3ebf0e54206e0d1113a7ae99d66b1b5352febe51087bbed27"},
    {"yandex-long/form", "1122614f67ffc2c3ebf0e54206e0d1113a7ae99d66b1b5352febe51087bbed27"},
    {"yandex-long/flipped", "1122614f67ffc2c3ebf0e54206e0d1113a7ae99d66b1b5352febe51087bbed27"},
    {"yandex-long/truetype", "1122614f67ffc2c3ebf0e54206e0d1113a7ae99d66b1b5352febe51087bbed27"},
    {"sample", "9d77ad476b9ac1a18a66bb27c4e05682d978297fe1e5c70c2c30ffd00a6a6fe1"},
    {"sample/form", "9d77ad476b9ac1a18a66bb27c4e05682d978297fe1e5c70c2c30ffd00a6a6fe1"},
    {"sample/flipped", "9d77ad476b9ac1a18a66bb27c4e05682d978297fe1e5c70c2c30ffd00a6a6fe1"},
    {"sample/truetype", "9d77ad476b9ac1a18a66bb27c4e05682d978297fe1e5c70c2c30ffd00a6a6fe1"},
    {"long-1", "ab04f5262303963ad5c0b83a2c8b17a9a300e0e10975e60e29a53b7d990637b2"},
    {"long-1/form", "ab04f5262303963ad5c0b83a2c8b17a9a300e0e10975e60e29a53b7d990637b2"},
    {"long-1/flipped", "ab04f5262303963ad5c0b83a2c8b17a9a300e0e10975e60e29a53b7d990637b2"},
    {"long-1/truetype", "ab04f5262303963ad5c0b83a2c8b17a9a300e0e10975e60e29a53b7d990637b2"},
    {"long-4", "7a492ce0c073d83d520880efe552ac9bc11257fedaacafe39820202a1f7596fb"},
    {"long-4/form", "7a492ce0c073d83d520880efe552ac9bc11257fedaacafe39820202a1f7596fb"},
    {"long-4/flipped", "7a492ce0c073d83d520880efe552ac9bc11257fedaacafe39820202a1f7596fb"},
    {"long-4/truetype", "7a492ce0c073d83d520880efe552ac9bc11257fedaacafe39820202a1f7596fb"},
    {"seed/truetype_flipped", "b0279dc56fb99777fffd40e7eb601e43c89de8677042214eafe6e1f71a8f02a6"},
    {"seed/type0_compressed", "163d2c404d87747d0fb8c3b868599828acfff8e1fd20a41919741ff4ffa32632"},
    {"seed/type0_form", "e21f9bd3298f4861c8068533b9433edfb1ae63678d80afc92a7751bfe85044c4"},
    {"hand-written", "92936bfd46e708973f4e196b970be0be396057cc84992e15a3f554dbae8d0cda"},
};

// The rows of one layout carry the same digest in all its shapes: alfa, alfa/form, alfa/flipped
// and alfa/truetype must give the same lines to the last digit of each coordinate. When only one
// shape fails, look at what sets it apart in add_shapes. A new fixture needs a row here before
// this test passes.
TEST(TextLayerGolden, EveryTestStatementReadsAsBefore) {
    testing::expect_golden_digests(kDigests, read_back);
}

// The parsers join cells' texts with single blanks and count on no piece being empty or
// padded: the text layer drops blank lines and trims the others.
TEST(TextLayerGolden, NoLineIsBlankOrPadded) {
    // This rule is checked apart from the digests, because a table pasted anew after a deliberate
    // change would accept a blank or padded line without complaint.
    for (const testing::NamedPdf& pdf : testing::golden_pdfs()) {
        // The same three extractions as in the digest test, so a line cut down to a band has to
        // keep the rule as well as a full one.
        auto lists = extract_all(pdf);
        // A PDF that cannot be read has no lines to check here, and its error is already pinned by
        // its digest.
        if (!lists) continue;
        for (const std::vector<TextLine>& lines : *lists) {
            for (const TextLine& line : lines) {
                // Needed beside the comparison below: trimming an empty text gives an empty text,
                // so the two would be equal and the line would pass.
                EXPECT_FALSE(line.text.empty()) << pdf.name << ", page " << line.page << ", y " << line.y;
                // Comparing with a trimmed copy finds padding at either end, by the same notion of
                // white space as unicode::trim has. Blanks inside the text are left alone.
                EXPECT_EQ(line.text, unicode::trim(line.text)) << pdf.name;
            }
        }
    }
}

}  // namespace
}  // namespace korvelin::pdf::native
