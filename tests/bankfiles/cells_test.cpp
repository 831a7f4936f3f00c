// A bank file's amount cells: exact to kopecks, never through a double.
#include "bankfiles/cells.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvelin::bankfiles {
namespace {

// The amount as its decimal writes it (sign and places kept), or the refusal.
std::string read(std::string_view cell, char mark, std::string_view currency = {}) {
    // Amount and refusal share one string, so a row can expect either. Places are compared too:
    // 1234.5 and 1234.50 are different results.
    const Result<Decimal> amount = parse_amount(cell, mark, currency);
    return amount ? amount->to_string() : amount.error();
}

// The mark given is the sole decimal separator, with one or two digits after it: for a comma, both
// 1.5 and 1,234 are refused. Blanks and apostrophes between thousands are dropped, and blanks may
// stand before the mark but not among the digits after it, so " 1 ,5" is read and "1,5 0" is not.
// Zero loses its minus and leading zeros go, but the places stay: -0,00 gives 0.00.
TEST(BankFileCells, AmountsInEveryWritingAndTheirRefusals) {
    struct Case {
        std::string cell;
        char mark;
        std::string expected;
    };
    // The limit is the amount in kopecks: 92233720368547758,07 is 9223372036854775807 kopecks, the
    // largest signed 64-bit value, and one kopeck more is too large. The whole number
    // 9223372036854775807 would fit by itself, but not once multiplied by 100.
    // 79228162514264337593543950335 is 2^96 - 1 and still parses as a decimal, hence "too large";
    // the next integer doesn't parse, hence "not a sum".
    const Case cases[] = {
        {"1 234,56", ',', "1234.56"},
        {"1\u00A0234,56", ',', "1234.56"},
        {"1\u202F234,56", ',', "1234.56"},
        {"1'234.5", '.', "1234.5"},
        {"  -82 604,01 ", ',', "-82604.01"},
        {"\u22127,1", ',', "-7.1"},
        {"+5", ',', "5"},
        {"-0,00", ',', "0.00"},
        {"0", ',', "0"},
        {"007,50", ',', "7.50"},
        {"1 000", ',', "1000"},
        {"92233720368547758,07", ',', "92233720368547758.07"},
        {"-92233720368547758,07", ',', "-92233720368547758.07"},
        // Past 64-bit kopecks, within the decimal or not.
        {"92233720368547758,08", ',', "сумма слишком большая"},
        {"9223372036854775807", ',', "сумма слишком большая"},
        {"79228162514264337593543950335", ',', "сумма слишком большая"},
        {"79228162514264337593543950336", ',', "не сумма «79228162514264337593543950336»"},
        {"1234567890123456789012345678901234567890", ',', "не сумма «1234567890123456789012345678901234567890»"},
        // Not amounts.
        {"1.234.5", '.', "не сумма «1.234.5»"},
        {"1.234.5", ',', "не сумма «1.234.5»"},
        {"1,234", ',', "не сумма «1,234»"},
        {"1,", ',', "не сумма «1,»"},
        {"1.5", ',', "не сумма «1.5»"},
        {"1,5 0", ',', "не сумма «1,5 0»"},
        {" 1 ,5", ',', "1.5"},
        {"--1", ',', "не сумма «--1»"},
        {"-", ',', "не сумма «-»"},
        {"", ',', "не сумма «»"},
        {"12a", ',', "не сумма «12a»"},
        {"1e3", '.', "не сумма «1e3»"},
        {"1_000", ',', "не сумма «1_000»"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.cell, c.mark), c.expected) << c.cell;
}

// These rows pass the column's currency, which decides whether a mark beside the number is dropped
// or refused.
TEST(BankFileCells, AmountsAsRealFilesWriteThem) {
    struct Case {
        std::string cell;
        char mark;
        // Left empty when the currency isn't known; a marked sum is then refused, with the account
        // named in place of a code.
        std::string currency;
        std::string expected;
    };
    // One sign and one currency mark may go with a number, the sign on either side of a leading
    // mark: -$12.5 and $-12.5 are equal. Case doesn't matter in codes, and RUR counts as RUB. The
    // refusal tells two cases apart: a known mark of another currency, as in 100 $ for RUB, is
    // "not in the currency", while an unknown one, as in 100 GBP, makes the cell "not a sum". A
    // comma is no thousands separator even when the mark is a dot, so $1,234.56 is refused.
    const Case cases[] = {
        // No whole roubles before the mark.
        {"-,01", ',', "RUB", "-0.01"},
        {",5", ',', "RUB", "0.5"},
        {".5", '.', "RUB", "0.5"},
        {"+,50", ',', "RUB", "0.50"},
        {"\u2212,01", ',', "RUB", "-0.01"},
        {",", ',', "RUB", "не сумма «,»"},
        {"-,", ',', "RUB", "не сумма «-,»"},
        {",5", '.', "RUB", "не сумма «,5»"},
        {",123", ',', "RUB", "не сумма «,123»"},
        {",,5", ',', "RUB", "не сумма «,,5»"},
        // The signs real files use.
        {"\u22121\u00A0234,50", ',', "RUB", "-1234.50"},
        {"\u20131 234,50", ',', "RUB", "-1234.50"},
        {"+1 234,50", ',', "RUB", "1234.50"},
        {"+-5", ',', "RUB", "не сумма «+-5»"},
        {"\u2013\u22125", ',', "RUB", "не сумма «\u2013\u22125»"},
        // Blanks between thousands.
        {"1\u20092\u2009345,67", ',', "RUB", "12345.67"},
        {"12\u00A0345\u202F678.9", '.', "USD", "12345678.9"},
        // The column's currency, before or after the number.
        {"1 234,56 ₽", ',', "RUB", "1234.56"},
        {"1 234,56₽", ',', "RUB", "1234.56"},
        {"-1 234,56 руб.", ',', "RUB", "-1234.56"},
        {"100 РУБ.", ',', "RUB", "100"},
        {"100 руб", ',', "RUB", "100"},
        {"RUB 100,00", ',', "RUB", "100.00"},
        {"100,00 RUB", ',', "RUB", "100.00"},
        {"100,00\u00A0RUR", ',', "RUB", "100.00"},
        {"₽\u00A0-5", ',', "RUB", "-5"},
        {"$1,234.56", '.', "USD", "не сумма «$1,234.56»"},
        {"$1 234.56", '.', "USD", "1234.56"},
        {"-$12.5", '.', "USD", "-12.5"},
        {"$-12.5", '.', "USD", "-12.5"},
        {"12.50 USD", '.', "USD", "12.50"},
        {"usd 12.50", '.', "USD", "12.50"},
        {"€ 3,10", ',', "EUR", "3.10"},
        {"3,10 EUR", ',', "EUR", "3.10"},
        {"-,01 €", ',', "EUR", "-0.01"},
        // Another currency than the column's, two marks, a mark alone.
        {"100 $", ',', "RUB", "сумма «100 $» не в валюте RUB"},
        {"100 ₽", '.', "USD", "сумма «100 ₽» не в валюте USD"},
        {"EUR 5", ',', "USD", "сумма «EUR 5» не в валюте USD"},
        {"100 ₽", ',', "", "сумма «100 ₽» не в валюте счёта"},
        {"$100 USD", '.', "USD", "не сумма «$100 USD»"},
        {"₽", ',', "RUB", "не сумма «₽»"},
        {"- ₽", ',', "RUB", "не сумма «- ₽»"},
        {"100 руб. 50 коп.", ',', "RUB", "не сумма «100 руб. 50 коп.»"},
        {"100 GBP", ',', "RUB", "не сумма «100 GBP»"},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.cell, c.mark, c.currency), c.expected) << c.cell;
    // Exact to kopecks: the digits never pass through a double.
    EXPECT_EQ(read("-92 233 720 368 547 758,07 ₽", ',', "RUB"), "-92233720368547758.07");
}

}  // namespace
}  // namespace korvelin::bankfiles
