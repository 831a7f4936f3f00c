// The reading child's answer as the parent decodes it: a whole answer gives back every
// line exactly; an answer cut short, malformed or claiming more than it may is refused
// before the parent holds more than what arrived.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "shell/pdf_answer.hpp"

namespace korvelin::shell {
namespace {

// A file in memory holding `bytes`, read from its start: the parent's pipe as the child
// closed it.
struct AnswerFile {
    explicit AnswerFile(std::string_view bytes) : fd(::memfd_create("answer", MFD_CLOEXEC)) {
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(write_all(fd, bytes));
        EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    }
    ~AnswerFile() { ::close(fd); }
    int fd;
};

template <class Answer>
std::string encoded(const Result<Answer>& answer) {
    const int fd = ::memfd_create("answer", MFD_CLOEXEC);
    EXPECT_TRUE(write_answer(fd, answer));
    std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_CUR)), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return bytes;
}

Decoded decoded_within(std::string_view bytes, std::size_t band_count, const AnswerBounds& bounds) {
    AnswerFile file(bytes);
    AnswerStream in(file.fd, [] { return false; }, answer_bytes(bounds, band_count));
    return decode(in, band_count, bounds);
}

std::optional<Result<pdf::BandLines>> decoded(std::string_view bytes, std::size_t band_count) {
    Decoded answer = decoded_within(bytes, band_count, AnswerBounds{});
    EXPECT_FALSE(answer.too_large);
    if (!answer.answer) return std::nullopt;
    if (!*answer.answer) return Result<pdf::BandLines>(std::move(*answer.answer).take_error());
    auto* text = std::get_if<pdf::native::PdfText>(&**answer.answer);
    EXPECT_TRUE(text) << "a PDF's answer decoded as another kind";
    if (!text) return std::nullopt;
    EXPECT_FALSE(text->words);
    return Result<pdf::BandLines>(std::move(text->lines));
}

template <class T>
std::string bytes_of(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

pdf::BandLines two_bands() {
    return {{{"Выписка по счёту", 0, 812.5, 40.1}, {"Итого 1 234,56", 3, 100.0, 72.0}}, {{"", 1, -0.1, 1e9}}};
}

TEST(PdfAnswer, AWholeAnswerGivesBackEveryLineExactly) {
    const auto lines = decoded(encoded(Result<pdf::BandLines>(two_bands())), 2);
    ASSERT_TRUE(lines);
    ASSERT_TRUE(*lines) << lines->error();
    const pdf::BandLines expected = two_bands();
    ASSERT_EQ((*lines)->size(), expected.size());
    for (std::size_t band = 0; band < expected.size(); ++band) {
        ASSERT_EQ((**lines)[band].size(), expected[band].size());
        for (std::size_t i = 0; i < expected[band].size(); ++i) {
            const pdf::TextLine& got = (**lines)[band][i];
            EXPECT_EQ(got.text, expected[band][i].text);
            EXPECT_EQ(got.page, expected[band][i].page);
            EXPECT_EQ(got.y, expected[band][i].y);
            EXPECT_EQ(got.x, expected[band][i].x);
        }
    }
}

TEST(PdfAnswer, TheChildsMessageComesBackAsTheError) {
    const auto message = decoded(encoded(Result<pdf::BandLines>(fail("файл повреждён — нет таблицы"))), 3);
    ASSERT_TRUE(message);
    ASSERT_FALSE(*message);
    EXPECT_EQ(message->error(), "файл повреждён — нет таблицы");
}

// `bytes` with its first byte put to `first`.
std::string with_first_byte(std::string bytes, char first) {
    if (!bytes.empty()) bytes.front() = first;
    return bytes;
}

// Every way an answer can be wrong: each is refused, none is taken for lines.
TEST(PdfAnswer, ACutOrMalformedAnswerIsRefused) {
    const std::string whole = encoded(Result<pdf::BandLines>(two_bands()));
    const std::string lines_head = std::string(1, 'L') + bytes_of(std::uint32_t{1}) + bytes_of(std::uint64_t{1});
    const std::string line_head = bytes_of(std::uint32_t{0}) + bytes_of(1.0) + bytes_of(2.0);
    const struct {
        const char* what;
        std::string bytes;
        std::size_t bands;
    } cases[] = {
        {"nothing at all", "", 2},
        {"cut before its end mark", whole.substr(0, whole.size() - 1), 2},
        {"cut inside a line's text", whole.substr(0, whole.size() / 2), 2},
        {"a wrong end mark", whole.substr(0, whole.size() - 1) + "X", 2},
        {"bytes after the end mark", whole + "Z", 2},
        {"an unknown tag", with_first_byte(whole, 'Q'), 2},
        {"another number of bands", whole, 3},
        {"a line's length past what arrives", lines_head + line_head + bytes_of(std::uint32_t{1000}) + "ab", 1},
        {"a message's length past what may come", std::string(1, 'E') + bytes_of(std::uint32_t{1} << 30) + "ошибка", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decoded(c.bytes, c.bands));
    }
}

// An answer is bounded by what an honest statement gives, its lines over all bands
// together and their text: past either, decoding stops and says so, whether the child
// sends the lines or only claims them.
TEST(PdfAnswer, AnAnswerPastItsBoundsIsToldAsSuch) {
    const AnswerBounds small{.lines = 3, .text = 40};
    const pdf::BandLines three = {{{"а", 0, 1, 1}, {"б", 0, 2, 1}}, {{"в", 0, 3, 1}}};
    const pdf::BandLines four = {{{"а", 0, 1, 1}, {"б", 0, 2, 1}}, {{"в", 0, 3, 1}, {"г", 0, 4, 1}}};
    const pdf::BandLines long_text = {{{std::string(41, 'x'), 0, 1, 1}}, {}};
    const std::string claimed_lines = std::string(1, 'L') + bytes_of(std::uint32_t{2}) + bytes_of(std::uint64_t{1} << 40);
    const std::string claimed_text = std::string(1, 'L') + bytes_of(std::uint32_t{2}) + bytes_of(std::uint64_t{1}) +
                                     bytes_of(std::uint32_t{0}) + bytes_of(1.0) + bytes_of(1.0) +
                                     bytes_of(std::uint32_t{0xFFFFFFFF});
    const struct {
        const char* what;
        std::string bytes;
        bool too_large;
    } cases[] = {
        {"three lines over two bands: at the bound", encoded(Result<pdf::BandLines>(three)), false},
        {"four lines over two bands", encoded(Result<pdf::BandLines>(four)), true},
        {"one line's text past the bound", encoded(Result<pdf::BandLines>(long_text)), true},
        {"a count claimed past the bound", claimed_lines, true},
        {"a length claimed past the bound", claimed_text, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded answer = decoded_within(c.bytes, 2, small);
        EXPECT_EQ(answer.too_large, c.too_large);
        EXPECT_EQ(answer.answer.has_value(), !c.too_large);
    }
}

pdf::native::PdfText lines_and_words() {
    pdf::PageWords words;
    words.pages = {{0, 595.25, 841.875}, {1, 841.875, 595.25}};
    words.words = {{0, 40.5, 80.25, 100.125, 8.5, "01.03.2025"}, {1, 0.1, 1e3, -0.5, 12, "−1 234,56 ₽"}};
    return {two_bands(), std::move(words)};
}

// The pages' words come after the lines in the same answer, every number exact; they
// count against their own bound, their text against the answer's.
TEST(PdfAnswer, ThePagesWordsComeBackBesideTheLines) {
    const std::string bytes = encoded(Result<pdf::native::PdfText>(lines_and_words()));
    Decoded answer = decoded_within(bytes, 2, AnswerBounds{});
    ASSERT_TRUE(answer.answer);
    ASSERT_TRUE(*answer.answer) << answer.answer->error();
    const auto* text = std::get_if<pdf::native::PdfText>(&**answer.answer);
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->words);
    EXPECT_EQ(text->lines.size(), 2u);
    const pdf::PageWords expected = *lines_and_words().words;
    ASSERT_EQ(text->words->pages.size(), expected.pages.size());
    for (std::size_t i = 0; i < expected.pages.size(); ++i) {
        EXPECT_EQ(text->words->pages[i].page, expected.pages[i].page);
        EXPECT_EQ(text->words->pages[i].width, expected.pages[i].width);
        EXPECT_EQ(text->words->pages[i].height, expected.pages[i].height);
    }
    ASSERT_EQ(text->words->words.size(), expected.words.size());
    for (std::size_t i = 0; i < expected.words.size(); ++i) {
        const pdf::Word& got = text->words->words[i];
        EXPECT_EQ(got.page, expected.words[i].page);
        EXPECT_EQ(got.x0, expected.words[i].x0);
        EXPECT_EQ(got.x1, expected.words[i].x1);
        EXPECT_EQ(got.y, expected.words[i].y);
        EXPECT_EQ(got.height, expected.words[i].height);
        EXPECT_EQ(got.text, expected.words[i].text);
    }
    // Two pages and two words are four against the bound of words.
    EXPECT_FALSE(decoded_within(bytes, 2, AnswerBounds{.words = 4}).too_large);
    EXPECT_TRUE(decoded_within(bytes, 2, AnswerBounds{.words = 3}).too_large);
    EXPECT_TRUE(decoded_within(bytes, 2, AnswerBounds{.text = 60}).too_large);
    const std::string cut = bytes.substr(0, bytes.size() - 3);
    EXPECT_FALSE(decoded_within(cut, 2, AnswerBounds{}).answer);
}

bankfiles::Table two_sheet_table() {
    bankfiles::Table table;
    table.kind = bankfiles::FileKind::xlsx;
    table.encoding = bankfiles::Encoding::utf8;
    table.delimiter = ';';
    table.sheet = "Операции";
    table.sheets = {"Сводка", "Операции"};
    table.rows = {std::string("Дата\x1FСумма"), "", std::string("01.03.2025\x1F-1,00")};
    return table;
}

// A table comes back as a table, every field of it; its rows and sheets count against the same bounds as lines do.
TEST(PdfAnswer, ATablesAnswerComesBackAsItsKind) {
    const std::string bytes = encoded(Result<bankfiles::Table>(two_sheet_table()));
    Decoded answer = decoded_within(bytes, 1, AnswerBounds{});
    ASSERT_TRUE(answer.answer);
    ASSERT_TRUE(*answer.answer) << answer.answer->error();
    const auto* table = std::get_if<bankfiles::Table>(&**answer.answer);
    ASSERT_TRUE(table);
    const bankfiles::Table expected = two_sheet_table();
    EXPECT_EQ(table->kind, expected.kind);
    EXPECT_EQ(table->encoding, expected.encoding);
    EXPECT_EQ(table->delimiter, expected.delimiter);
    EXPECT_EQ(table->sheet, expected.sheet);
    EXPECT_EQ(table->sheets, expected.sheets);
    EXPECT_EQ(table->rows, expected.rows);

    // Three rows and two sheets are five lines.
    EXPECT_FALSE(decoded_within(bytes, 1, AnswerBounds{.lines = 5, .text = 1000}).too_large);
    EXPECT_TRUE(decoded_within(bytes, 1, AnswerBounds{.lines = 4, .text = 1000}).too_large);
    EXPECT_TRUE(decoded_within(bytes, 1, AnswerBounds{.lines = 5, .text = 20}).too_large);
}

}  // namespace
}  // namespace korvelin::shell
