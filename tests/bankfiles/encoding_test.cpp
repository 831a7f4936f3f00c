// The encodings' own tables against the fixture builder's mapping, and which encoding a
// file is taken to be in when nothing names it.
#include "bankfiles/encoding.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/bank_file_bytes.hpp"

namespace korvelin::bankfiles {
namespace {

using testing::encoded;
using testing::FixtureEncoding;

constexpr std::string_view kRussian =
    "Дата;Сумма;Описание\r\nЁлка «Съешь же ещё этих мягких французских булок»;1\u00a0234,56;№ 7 — ЭЮЯ эюя ё\r\n";

TEST(BankFileEncoding, EveryTableDecodesEveryLetterAndDetectionFindsIt) {
    struct Case {
        FixtureEncoding written;
        Encoding expected;
    };
    for (const Case c : {Case{FixtureEncoding::utf8, Encoding::utf8}, Case{FixtureEncoding::utf8_bom, Encoding::utf8},
                         Case{FixtureEncoding::utf16le_bom, Encoding::utf16},
                         Case{FixtureEncoding::utf16be_bom, Encoding::utf16},
                         Case{FixtureEncoding::windows1251, Encoding::windows1251},
                         Case{FixtureEncoding::cp866, Encoding::cp866}, Case{FixtureEncoding::koi8r, Encoding::koi8r}}) {
        // KOI8-R and cp866 write no «», no dashes: the text they get has none.
        std::string text(kRussian);
        if (c.written == FixtureEncoding::cp866 || c.written == FixtureEncoding::koi8r) {
            for (const std::string_view drop : {"«", "»", " — ", "№ "}) {
                for (std::size_t at; (at = text.find(drop)) != std::string::npos;) text.erase(at, drop.size());
            }
        }
        const std::string bytes = encoded(text, c.written);
        EXPECT_EQ(detect(bytes), c.expected) << encoding_name(c.expected);
        const Result<std::string> decoded = decode(bytes, c.expected);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, text) << encoding_name(c.expected);
    }
}

// Sber's text report writes its rows in capitals: each table's capitals are another's
// lower-case letters, so letters of both cases count, weighed by how often Russian uses them.
TEST(BankFileEncoding, ATextInCapitalsReadsInItsOwnTable) {
    constexpr std::string_view kCapitals =
        "ДАТА ОПЕРАЦИИ;СУММА;ОПИСАНИЕ\r\n"
        "01.03.2024;-1 500,00;ПЕРЕВОД С КАРТЫ НА КАРТУ ЧЕРЕЗ МОБИЛЬНЫЙ БАНК\r\n"
        "02.03.2024;-250,00;ОПЛАТА УСЛУГ СВЯЗИ\r\n"
        "05.03.2024;40 000,00;ЗАРАБОТНАЯ ПЛАТА ЗА ФЕВРАЛЬ\r\n";
    for (const auto& [written, expected] :
         {std::pair{FixtureEncoding::windows1251, Encoding::windows1251}, std::pair{FixtureEncoding::koi8r, Encoding::koi8r},
          std::pair{FixtureEncoding::cp866, Encoding::cp866}}) {
        SCOPED_TRACE(encoding_name(expected));
        const std::string bytes = encoded(kCapitals, written);
        EXPECT_EQ(detect(bytes), expected);
    }
}

TEST(BankFileEncoding, AWordMixingScriptsOrCasesCostsItsReading) {
    // «Café» in windows-1252 read as windows-1251 is «Cafй»: a word of two scripts.
    EXPECT_GT(reading_score("Caf\xE9", Encoding::windows1252), reading_score("Caf\xE9", Encoding::windows1251));
    // «Перевод» in windows-1251 read as cp866 starts with a frame piece and mixes cases.
    const std::string word = encoded("Перевод", FixtureEncoding::windows1251);
    EXPECT_GT(reading_score(word, Encoding::windows1251), reading_score(word, Encoding::cp866));
    EXPECT_GT(reading_score(word, Encoding::windows1251), reading_score(word, Encoding::koi8r));
    EXPECT_EQ(reading_score(word, Encoding::utf8), 0);
}

TEST(BankFileEncoding, NamesRoundTrip) {
    for (const Encoding e : {Encoding::utf8, Encoding::utf16, Encoding::windows1251, Encoding::cp866, Encoding::koi8r,
                             Encoding::windows1252})
        EXPECT_EQ(encoding_named(encoding_name(e)), e);
    EXPECT_EQ(encoding_named("latin-1"), std::nullopt);
}

TEST(BankFileEncoding, ExchangeFileNamesItsTable) {
    // Few letters, equally Russian in either table: the header's own word decides.
    const std::string dos = encoded("1CClientBankExchange\r\nВерсияФормата=1.03\r\nКодировка=DOS\r\n", FixtureEncoding::cp866);
    EXPECT_EQ(detect(dos), Encoding::cp866);
    const std::string windows =
        encoded("1CClientBankExchange\r\nВерсияФормата=1.03\r\nКодировка=Windows\r\n", FixtureEncoding::windows1251);
    EXPECT_EQ(detect(windows), Encoding::windows1251);
}

TEST(BankFileEncoding, RefusalsNameThePlace) {
    EXPECT_EQ(decode(std::string("ab\0c", 4), Encoding::utf8).error(), "нулевой байт на позиции 2");
    EXPECT_EQ(decode("ab\xEF\xBB\xBF" "c", Encoding::utf8).error(), "метка порядка байтов внутри текста на позиции 2");
    EXPECT_EQ(decode("ab\xC3(", Encoding::utf8).error(), "неверная последовательность UTF-8 на позиции 2");
    EXPECT_EQ(decode("a\x98", Encoding::windows1251).error(), "байт 0x98 на позиции 1 не из кодировки windows-1251");
    EXPECT_EQ(decode("\xFF\xFE" "a", Encoding::utf16).error(), "нечётное число байтов в тексте UTF-16");
    EXPECT_EQ(decode(std::string("\xFF\xFE\x00\xD8\x41\x00", 6), Encoding::utf16).error(),
              "неверная пара UTF-16 на позиции 2");
    // Each fault found at its own place, wherever it sits among long runs of ASCII.
    for (std::size_t at = 0; at < 20; ++at) {
        std::string text(24, 'x');
        text[at] = '\0';
        EXPECT_EQ(decode(text, Encoding::utf8).error(), ::fmt::format("нулевой байт на позиции {}", at)) << at;
        text[at] = '\xC3';
        EXPECT_EQ(decode(text, Encoding::utf8).error(), ::fmt::format("неверная последовательность UTF-8 на позиции {}", at))
            << at;
        text.replace(at, 2, "\xD0\x96");
        const Result<std::string> whole = decode(text, Encoding::utf8);
        ASSERT_TRUE(whole) << at << ": " << whole.error();
        EXPECT_EQ(*whole, text) << at;
    }
    // Bytes that are no UTF-8 and read as no Russian in any table.
    std::string noise;
    for (int i = 0; i < 512; ++i) noise.push_back(static_cast<char>(0x80 + (i * 37) % 128));
    EXPECT_EQ(detect(noise), std::nullopt);
}

}  // namespace
}  // namespace korvelin::bankfiles
