// A statement file's kind by its first bytes alone: a PDF wherever its header stands in
// the first kilobyte, a spreadsheet by the zip's magic, OFX by its header or element, 1C
// by its first line, anything else a delimited table.
#include <gtest/gtest.h>

#include <string>

#include "bankfiles/statement_kind.hpp"

namespace korvelin::bankfiles {
namespace {

TEST(StatementKind, TheFirstBytesDecide) {
    const struct {
        const char* what;
        std::string head;
        StatementKind kind;
    } cases[] = {
        {"a PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", StatementKind::pdf},
        {"a PDF after a mailer's junk", std::string(1000, ' ') + "%PDF-1.4", StatementKind::pdf},
        {"no PDF past the first kilobyte", std::string(1020, ' ') + "%PDF-1.4", StatementKind::csv},
        {"a spreadsheet", std::string("PK\x03\x04\x14\x00", 6), StatementKind::xlsx},
        {"OFX 1 by its header", "OFXHEADER:100\r\nDATA:OFXSGML\r\n", StatementKind::ofx},
        {"OFX by its element", "  <OFX>\n<SIGNONMSGSRSV1>", StatementKind::ofx},
        {"OFX 2", "<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n<OFX>", StatementKind::ofx},
        {"1C", "1CClientBankExchange\r\nВерсияФормата=1.03", StatementKind::exchange},
        {"1C after a byte-order mark", "\xEF\xBB\xBF" "1CClientBankExchange\n", StatementKind::exchange},
        {"a CSV", "Дата;Сумма;Описание\n01.03.2025;-1,00;Кофе\n", StatementKind::csv},
        {"nothing", "", StatementKind::csv},
        {"a picture", std::string("\xFF\xD8\xFF\xE0\x00\x10", 6), StatementKind::csv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(statement_kind(c.head), c.kind);
    }
}

// Only the head is looked at: an OFX element far down a table makes no OFX file of it.
TEST(StatementKind, OnlyTheHeadIsRead) {
    EXPECT_EQ(statement_kind(std::string(5000, 'x') + "\n<OFX>"), StatementKind::csv);
    EXPECT_EQ(statement_kind(std::string(5000, ' ') + "<OFX>"), StatementKind::csv);
}

TEST(StatementKind, ARefusalNamesAPdfOnlyWhereItIsOne) {
    EXPECT_EQ(too_large_refusal(StatementKind::pdf, "a.csv"), "PDF не открывается: a.csv: файл больше 50 МиБ");
    EXPECT_EQ(too_large_refusal(StatementKind::csv, "a.pdf"), "файл не открывается: a.pdf: файл больше 50 МиБ");
}

}  // namespace
}  // namespace korvelin::bankfiles
