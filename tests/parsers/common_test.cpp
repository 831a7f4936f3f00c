/*
 * Pins the helpers shared by the statement parsers: reading amounts, dates and periods from
 * printed text, rounding, quoting, and finding cells by label or row. Inputs are plain strings or
 * short TextLine lists written as text, page, y and x, with no parser run. Readers return a Result
 * whose message quotes the offending text, so most checks compare whole messages. Lookups return
 * an empty optional when nothing fits, and require turns that into an error naming what is
 * missing.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "parsers/cells.hpp"
#include "parsers/common.hpp"

namespace korvelin::parsers::common {
namespace {

// One string holds either outcome, so a single table and a single comparison cover amounts that
// are read and amounts that are refused.
struct AmountCase {
    std::string text;
    std::string value_or_error;  // "1234.56" or the whole message
};

// The text's cases as they would be printed by a bank: every space kind, both
// minus signs, grouped thousands either way round.
const AmountCase kAmounts[] = {
    {"1 234,56 ₽", "1234.56"},
    {"1\u00A0234,56\u00A0₽", "1234.56"},
    {"1\u2009234,56\u2009₽", "1234.56"},
    {"1\u202F234,56 ₽", "1234.56"},
    {"1,234.56", "1234.56"},
    {"\u22121 500,00", "-1500.00"},
    {"\u20131 500,00", "-1500.00"},
    {"-1 500.00 ₽", "-1500.00"},
    {"+5", "5.00"},
    {"12,5", "12.50"},
    {"12,500", "12.50"},
    {"0,00", "0.00"},
    {"92 233 720 368 547 758,07", "92233720368547758.07"},
    {"12,505", "больше двух знаков после запятой: \"12,505\""},
    {"1.234,56", "больше двух знаков после запятой: \"1.234,56\""},
    {"", "не сумма \"\": Invalid decimal: empty"},
    {"\u2014", "не сумма \"\u2014\": Invalid decimal: empty"},
    {"USD", "не сумма \"USD\": Invalid decimal: empty"},
    {"1-2", "не сумма \"1-2\": Invalid decimal: unknown character"},
    {"1\t-2\"", "не сумма \"1\\t-2\\\"\": Invalid decimal: unknown character"},
    {"92 233 720 368 547 758,08", "не сумма \"92 233 720 368 547 758,08\": сумма слишком большая"},
};

// A lone comma is a decimal mark, so "12,500" is twelve and a half. A comma groups thousands only
// when a dot follows, as in "1,234.56"; the reverse, "1.234,56", is refused as having too many
// places. A third place passes if it is zero, since nothing is lost, but "12,505" fails. The
// largest amount accepted is 92233720368547758.07, which is 2^63 - 1 kopecks.
TEST(ParseAmount, ReadsEveryPrintedFormOrNamesTheText) {
    for (const AmountCase& c : kAmounts) {
        auto amount = parse_amount(c.text);
        const std::string got = amount ? amount->to_string() : amount.error();
        EXPECT_EQ(got, c.value_or_error) << "input: " << c.text;
        if (amount) {
            // Amounts always carry two places, even when the text has none: "+5" becomes 5.00.
            EXPECT_EQ(amount->scale(), 2u) << c.text;
        }
    }
}

TEST(ParseAmount, RefusesAmountsBeyondSixtyFourBitKopecks) {
    const std::string thirty_digits = "123456789012345678901234567890,00";
    auto huge = parse_amount(thirty_digits);
    ASSERT_FALSE(huge);
    // Only the start of the message is fixed for thirty digits, and the reason that follows is
    // left open. For twenty digits, below, the whole text is checked.
    EXPECT_TRUE(huge.error().starts_with("не сумма \"" + thirty_digits + "\": ")) << huge.error();

    // Too large once counted in kopecks: about 1.2 * 10^21, while a signed 64-bit number ends near
    // 9.2 * 10^18.
    auto twenty_digits = parse_amount("-12345678901234567890");
    ASSERT_FALSE(twenty_digits);
    EXPECT_EQ(twenty_digits.error(), "не сумма \"-12345678901234567890\": сумма слишком большая");
}

// This is -2^63 kopecks, which has no positive counterpart in 64 bits: code that read the digits
// first and negated them afterwards would refuse it. The same digits without the minus are too
// large in the table above.
TEST(ParseAmount, LowestSixtyFourBitKopecksStillRead) {
    auto lowest = parse_amount("-92233720368547758.08");
    ASSERT_TRUE(lowest) << lowest.error();
    EXPECT_EQ(lowest->to_string(), "-92233720368547758.08");
}

TEST(RoundMoney, HalvesGoToEvenAndScaleIsTwo) {
    // 0.125 and 0.135 both lie halfway, and the even last digit wins: 12 stays, 13 goes up to 14.
    // 2.999 is no tie and simply rounds up, carrying into the whole part.
    const std::pair<const char*, const char*> cases[] = {
        {"0.125", "0.12"}, {"0.135", "0.14"}, {"-0.125", "-0.12"}, {"7", "7.00"}, {"1.5", "1.50"}, {"2.999", "3.00"},
    };
    // The parsed value is dereferenced without a check, so each input in the table has to be a
    // valid decimal.
    for (const auto& [in, out] : cases) EXPECT_EQ(round_money(*Decimal::parse(in)).to_string(), out) << in;
}

TEST(ParseDate, ReadsDayMonthYearAfterTrimming) {
    auto day = parse_date(" \u00A005.03.2024\t");
    ASSERT_TRUE(day) << day.error();
    EXPECT_EQ(*day, day::from_ymd(2024, 3, 5));

    // The message quotes the text as it was given, before trimming: the blank in front of "
    // 31.02.2024" is still there. Years 0 and 12024 are readable as numbers and fail only on the
    // range.
    const std::pair<const char*, const char*> failures[] = {
        {"31.02.2024", "не дата \"31.02.2024\": такого дня нет в календаре"},
        {"05/03/2024", "не дата \"05/03/2024\": недопустимый знак, нужен вид ДД.ММ.ГГГГ"},
        {"05.03.2024 14:05", "не дата \"05.03.2024 14:05\": лишние знаки в конце, нужен вид ДД.ММ.ГГГГ"},
        {"05.03", "не дата \"05.03\": не хватает знаков, нужен вид ДД.ММ.ГГГГ"},
        {" 31.02.2024", "не дата \" 31.02.2024\": такого дня нет в календаре"},
        // A statement's days are kept, so they lie in the years every stored day is read in.
        {"05.03.0000", "не дата \"05.03.0000\": год вне 1–9999"},
        {"05.03.+12024", "не дата \"05.03.+12024\": год вне 1–9999"},
    };
    for (const auto& [text, message] : failures) {
        auto bad = parse_date(text);
        ASSERT_FALSE(bad) << text;
        EXPECT_EQ(bad.error(), message);
    }
}

TEST(IsDate, ChecksTheShapeOnly) {
    EXPECT_TRUE(is_date("05.03.2024"));
    // There is no such day, so a true result does not promise that parse_date will succeed.
    EXPECT_TRUE(is_date("31.02.2024"));
    EXPECT_FALSE(is_date("05.03.2024 14:05"));
    EXPECT_FALSE(is_date(" 05.03.2024"));
    EXPECT_FALSE(is_date("5.03.2024"));
    // In many regex engines a plain $ also matches before a final line break, so this needs a
    // match of the entire text.
    EXPECT_FALSE(is_date("05.03.2024\n"));
}

TEST(ParsePeriod, ReadsBothGroupsOrNamesTheText) {
    // The pattern supplies the wording around the dates. Its first group must be the starting day
    // and its second the ending day.
    const RegexPtr pattern = regex::compile_static(R"(с (\d\d\.\d\d\.\d{4}) по (\d\d\.\d\d\.\d{4}))");
    auto period = parse_period(*pattern, "Движение средств за период с 01.03.2024 по 05.03.2024");
    ASSERT_TRUE(period) << period.error();
    EXPECT_EQ(period->first, day::from_ymd(2024, 3, 1));
    EXPECT_EQ(period->second, day::from_ymd(2024, 3, 5));

    auto reversed = parse_period(*pattern, "с 05.03.2024 по 01.03.2024");
    ASSERT_TRUE(reversed);  // the two days are not compared
    EXPECT_EQ(reversed->first, day::from_ymd(2024, 3, 5));

    EXPECT_EQ(parse_period(*pattern, "за март \"24\"").error(), "нет периода в \"за март \\\"24\\\"\"");
    // The pattern checks digits only, so it matches here, and the error comes from reading the
    // second date.
    EXPECT_EQ(parse_period(*pattern, "с 01.03.2024 по 32.03.2024").error(), "не дата \"32.03.2024\": такого дня нет в календаре");
}

TEST(Quoted, EscapesWhatDoesNotPrintAndKeepsCyrillic) {
    EXPECT_EQ(common::quoted("Кофе ₽ $"), "\"Кофе ₽ $\"");
    EXPECT_EQ(common::quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // The length is given because a plain C string would end at the zero byte, losing it and the x
    // after it.
    EXPECT_EQ(common::quoted(std::string("\t\r\n\0x", 5)), "\"\\t\\r\\n\\0x\"");
    EXPECT_EQ(common::quoted("1\u00A0234\u200B\x01"), "\"1\\u{a0}234\\u{200b}\\u{1}\"");
}

using pdf::TextLine;

TEST(LabelValue, TakesTheNearestCellToTheRightOnTheLabelsRow) {
    // The label stands at y 700 and x 56. At x 200 and one unit off in height, "близко" is still
    // on its row and nearer than the cell at 400. The others are to the left, four units off, or
    // on another page.
    const std::vector<TextLine> lines = {
        {"Счёт", 0, 700, 56},     {"далеко", 0, 700, 400},  {"близко", 0, 701, 200},
        {"слева", 0, 700, 20},    {"выше", 0, 704, 100},     {"другая страница", 1, 700, 100},
    };
    EXPECT_EQ(label_value(lines, "Счёт"), "близко");
}

TEST(LabelValue, GoesOnToALineMadeOfTheLabelAndItsValue) {
    const std::vector<TextLine> lines = {
        {"Счёт", 0, 700, 56},                  // nothing beside it
        {"Счёт:", 0, 680, 56},                 // a colon is no inline value
        {"Счёт: 123", 0, 670, 56},
        {"Счёт  40817810 ", 0, 660, 56},
        {"Счёт 999", 0, 650, 56},
    };
    // The first cell equals the label but has no neighbour, and the cells with a colon do not
    // count as label, blank and value. The fourth does: its extra blanks are trimmed, and it wins
    // over "Счёт 999" by coming earlier.
    EXPECT_EQ(label_value(lines, "Счёт"), "40817810");
    EXPECT_EQ(label_value(lines, "Договор"), std::nullopt);
    // The label followed by a blank and nothing more: the value is found but empty, which differs
    // from the nullopt for a label that does not occur.
    const std::vector<TextLine> bare = {{"Счёт ", 0, 700, 56}};
    EXPECT_EQ(label_value(bare, "Счёт"), "");
}

TEST(FirstCapture, TakesGroupOneOfTheFirstMatchingText) {
    const RegexPtr pattern = regex::compile_static(R"(№ (\S+) от)");
    const std::vector<std::string> texts = {"без номера", "Договор № 77/1 от 01.02.2020", "№ 88 от"};
    EXPECT_EQ(first_capture(*pattern, texts), "77/1");
    EXPECT_EQ(first_capture(*pattern, "№ 88 от"), "88");
    // An empty list gives no capture. The type is written out because first_capture also accepts a
    // single text, as in the check above.
    EXPECT_EQ(first_capture(*pattern, std::span<const std::string>{}), std::nullopt);
}

TEST(Require, NamesWhatIsMissing) {
    EXPECT_EQ(require(std::optional<int>{}, "период").error(), "в выписке нет: период");
    EXPECT_EQ(*require(std::optional<int>{7}, "период"), 7);
}

TEST(SameRow, TakesTheAnchorsPageWithinThreeUnits) {
    // The bound is strict: 697 is exactly three units from the anchor's 700 and is left out, while
    // 697.1 is 2.9 away and stays. The anchor belongs to its own row, so "a" is in the result too.
    const std::vector<TextLine> lines = {
        {"a", 0, 700, 56}, {"b", 0, 702.9, 100}, {"c", 0, 697, 200}, {"d", 1, 700, 56}, {"e", 0, 697.1, 300},
    };
    std::vector<std::string> texts;
    for (const TextLine& l : same_row(lines, lines[0])) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "e"}));
}

// Every parser's joiner: a blank between pieces once text has begun, no trimming.
TEST(JoinPieces, SkipsOnlyLeadingEmptyPieces) {
    // The blank depends on the text joined so far, not on the piece being added. After "a" an
    // empty piece still brings its blank, giving "a ", and then "b" brings another, so the result
    // has two blanks in a row.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b", "c"}, "a b c"},
        {{"", "", "a", "b"}, "a b"},
        {{"a", "", "b"}, "a  b"},
        {{"a", ""}, "a "},
        {{"", ""}, ""},
        {{" a", "b "}, " a b "},
    };
    for (const auto& [pieces, joined] : cases) EXPECT_EQ(join_pieces(pieces), joined) << ::testing::PrintToString(pieces);

    const std::vector<TextLine> cells = {{"", 0, 700, 56}, {"Итого", 0, 700, 100}, {"12,00", 0, 700, 200}};
    EXPECT_EQ(join_cells(cells), "Итого 12,00");
}

}  // namespace
}  // namespace korvelin::parsers::common
