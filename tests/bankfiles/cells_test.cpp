// A bank file's amount cells: exact to kopecks, never through a double.
#include "bankfiles/cells.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvelin::bankfiles {
namespace {

// The amount as its decimal writes it (sign and places kept), or the refusal.
std::string read(std::string_view cell, char mark) {
    const Result<Decimal> amount = parse_amount(cell, mark);
    return amount ? amount->to_string() : amount.error();
}

TEST(BankFileCells, AmountsInEveryWritingAndTheirRefusals) {
    struct Case {
        std::string cell;
        char mark;
        std::string expected;
    };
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
        {",5", ',', "не сумма «,5»"},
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

}  // namespace
}  // namespace korvelin::bankfiles
