// A sum a bank file writes with a currency sign or code beside it: taken when the mark is
// the account's own currency, refused naming that currency when it is another, in a CSV's
// printed totals, an OFX's operations and closing, and a 1C file's sums.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bankfiles/file_statements.hpp"
#include "bankfiles/table.hpp"
#include "support/bank_files.hpp"
#include "support/sheet_files.hpp"

namespace korvelin::bankfiles {
namespace {

using ::testing::HasSubstr;

// What the file maps to: its first statement's closing and first operation's amount as
// text, or the refusal.
struct Read {
    std::string closing;
    std::string first;
    std::string refusal;
};

Read read_of(const std::string& bytes, const Profile* profile) {
    std::optional<Profile> checked;
    TableRequest request;
    if (profile) {
        Result<Profile> made = checked_profile(*profile);
        if (!made) return {.closing = {}, .first = {}, .refusal = made.error()};
        checked = *made;
        if (checked->encoding) request.encoding = encoding_named(*checked->encoding);
        if (checked->delimiter) request.delimiter = (*checked->delimiter)[0];
    }
    Result<Table> table = read_table(bytes, request);
    if (!table) return {.closing = {}, .first = {}, .refusal = table.error()};
    Result<FileStatements> file = file_statements(*table, checked ? &*checked : nullptr, {});
    if (!file) return {.closing = {}, .first = {}, .refusal = file.error()};
    const statement::Statement& st = file->statements.front();
    const std::optional<Decimal> closing = st.closing ? st.closing : st.printed_closing;
    return {.closing = closing ? closing->to_string() : "-", .first = st.operations.front().amount.to_string(), .refusal = {}};
}

struct Case {
    std::string name;
    std::string written;
    std::string refusal;  // a part of it; empty when the file is taken
};

// A case taken gives `field` of what was read as `taken`; one refused, its words.
void expect_case(const Case& c, const Read& read, const std::string Read::*field, const std::string& taken) {
    SCOPED_TRACE(c.name);
    if (c.refusal.empty()) {
        EXPECT_EQ(read.refusal, "");
        EXPECT_EQ(read.*field, taken);
    } else {
        EXPECT_THAT(read.refusal, HasSubstr(c.refusal));
    }
}

TEST(CurrencyMarks, AnOfxSumTakesOnlyItsAccountsCurrency) {
    const Case cases[] = {
        {"bare", "-1500.00", ""},
        {"its code after", "-1500.00 RUB", ""},
        {"its code before", "RUB -1500.00", ""},
        {"roubles after", "-1500.00 руб.", ""},
        {"another code", "-1500.00 USD", "TRNAMT: сумма «-1500.00 USD» не в валюте RUB"},
        {"another sign", "-$1500.00", "TRNAMT: сумма «-$1500.00» не в валюте RUB"},
    };
    for (const Case& c : cases) {
        testing::OfxSpec operation = testing::ofx_month(1, "10000.00");
        operation.operations[0].amount = c.written;
        expect_case(c, read_of(testing::ofx_month_bytes(operation), nullptr), &Read::first, "-1500.00");
    }
    // Its closing likewise, in the account's own currency.
    testing::OfxSpec dollars = testing::ofx_month(1, "10000.00");
    dollars.currency = "USD";
    dollars.closing = "$12500.00";
    EXPECT_EQ(read_of(testing::ofx_month_bytes(dollars), nullptr).closing, "12500.00");
    dollars.closing = "12500.00 RUB";
    EXPECT_THAT(read_of(testing::ofx_month_bytes(dollars), nullptr).refusal,
                HasSubstr("LEDGERBAL: сумма «12500.00 RUB» не в валюте USD"));
}

TEST(CurrencyMarks, AnExchangeFilesSumsAreInRoubles) {
    const Case cases[] = {
        {"bare", "4799.50", ""},
        {"roubles after", "4799.50 руб.", ""},
        {"its code", "RUB 4799.50", ""},
        {"dollars", "4799.50 USD", "КонечныйОстаток: сумма «4799.50 USD» не в валюте RUB"},
    };
    for (const Case& c : cases) expect_case(c, read_of(testing::exchange_file(false, c.written), nullptr), &Read::closing, "4799.50");
}

TEST(CurrencyMarks, ACsvsPrintedTotalsAreInItsRowsCurrency) {
    const Profile vtb = testing::vtb_profile();
    const Case cases[] = {
        {"bare", "82 604,01", ""},
        {"roubles after", "82 604,01 руб.", ""},
        {"its code", "82 604,01 RUB", ""},
        {"euros", "82 604,01 EUR", "в строке 4: сумма «82 604,01 EUR» не в валюте RUB"},
    };
    for (const Case& c : cases) expect_case(c, read_of(testing::vtb_csv(c.written), &vtb), &Read::closing, "91369.45");
}

}  // namespace
}  // namespace korvelin::bankfiles
