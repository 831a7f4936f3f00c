// OFX files read into their statements' fields: both versions, bank and card statements,
// the encoding the header or the declaration names, and every hostile form refused.
#include "bankfiles/ofx.hpp"

#include <tuple>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/bank_file_bytes.hpp"
#include "support/ofx_builder.hpp"

namespace korvelin::bankfiles {
namespace {

using namespace korvelin::testing;
using ::testing::HasSubstr;

// A base sample that the tests copy and change. The closing balance equals the sum of the two
// operations: -1500.00 + 14000.50 = 12500.50. One operation carries a time, a zone, guillemets and
// a memo, the other a bare date and an empty memo.
OfxSpec january() {
    OfxSpec spec;
    spec.closing = "12500.50";
    spec.operations = {{"20240105120000.000[+3:MSK]", "-1500.00", "A-1", "Кофейня «Зерно»", "оплата картой"},
                       {"20240110", "14000.50", "A-2", "Зарплата", ""}};
    return spec;
}

// Reads bytes that must be refused and returns the message. If the file is accepted, the
// expectation fails and an empty string comes back, so error() is not asked of a successful result
// and the caller's substring match fails as well.
std::string refusal(const std::string& bytes, const OfxBounds& bounds = {}) {
    Result<OfxFile> file = read_ofx_text(bytes, bounds);
    EXPECT_FALSE(file.ok());
    return file.ok() ? std::string() : file.error();
}

TEST(Ofx, ReadsBothVersionsOfBankAndCardStatements) {
    for (const int version : {1, 2}) {
        for (const bool card : {false, true}) {
            OfxSpec spec = january();
            spec.version = version;
            spec.card = card;
            // Version 1 headers give the code page as a bare number, the XML declaration as a full
            // name. The text itself stays UTF-8 here despite that name, and the Cyrillic must
            // still match: read_ofx_text takes decoded text and does not convert it by the header.
            spec.charset = version == 1 ? "1251" : "windows-1251";
            const std::string text = ofx_text(spec);
            ASSERT_TRUE(is_ofx_file(text));
            ASSERT_TRUE(is_ofx_file("\xEF\xBB\xBF\r\n" + text));
            Result<OfxFile> file = read_ofx_text(text);
            ASSERT_TRUE(file.ok()) << version << card << ": " << file.error();
            EXPECT_EQ(file->version, version);
            EXPECT_EQ(file->organisation, "Северный банк");
            EXPECT_EQ(file->server_time, "20240201120000[+3:MSK]");
            ASSERT_EQ(file->statements.size(), 1U);
            const OfxStatement& s = file->statements[0];
            EXPECT_EQ(s.card, card);
            EXPECT_EQ(s.account, "40817810500000012345");
            EXPECT_EQ(s.currency, "RUB");
            EXPECT_EQ(s.start, "20240101");
            EXPECT_EQ(s.end, "20240131");
            EXPECT_EQ(s.closing, "12500.50");
            ASSERT_EQ(s.operations.size(), 2U);
            EXPECT_EQ(s.operations[0].posted, "20240105120000.000[+3:MSK]");
            EXPECT_EQ(s.operations[0].amount, "-1500.00");
            EXPECT_EQ(s.operations[0].fitid, "A-1");
            EXPECT_EQ(s.operations[0].name, "Кофейня «Зерно»");
            EXPECT_EQ(s.operations[0].memo, "оплата картой");
            EXPECT_EQ(s.operations[1].memo, "");
        }
    }
}

// A foreign bank's OFX in windows-1252: the header's table reads «Café» no worse than any
// Russian one, so it is taken.
TEST(Ofx, AWesternHeaderIsTakenWhereItReadsNoWorse) {
    OfxSpec spec = january();
    spec.charset = "1252";
    spec.organisation = "Banque du Nord";
    spec.operations[0].name = "Café de Flore";
    spec.operations[0].memo = "carte";
    spec.operations[1].name = "Salaire";
    std::string bytes = ofx_text(spec);
    // In UTF-8 é takes two bytes, in windows-1252 the single byte E9, so swapping it by hand
    // re-encodes the text. The names and memo set above are otherwise ASCII; Cyrillic left in
    // UTF-8 would spoil this. The same E9 is й in windows-1251, so the byte alone does not settle
    // the encoding.
    const std::size_t at = bytes.find("\u00e9");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 2, "\xE9");
    EXPECT_EQ(ofx_encoding(bytes), Encoding::windows1252);
    const Result<Table> table = ofx_table(bytes);
    ASSERT_TRUE(table.ok()) << table.error();
    const Result<OfxFile> back = ofx_of_table(*table);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->statements[0].operations[0].name, "Café de Flore");
}

TEST(Ofx, TellsTheEncodingTheHeaderOrTheDeclarationNames) {
    // Builds a default file with just the version and charset changed and returns the declared
    // name. The result is normalised and not the header's spelling: 866 comes back as cp866 and
    // UTF-8 as utf-8.
    const auto named = [](int version, const std::string& charset) {
        OfxSpec spec;
        spec.version = version;
        spec.charset = charset;
        return ofx_declared_encoding(ofx_text(spec));
    };
    EXPECT_EQ(named(1, "1251"), "windows-1251");
    EXPECT_EQ(named(1, "866"), "cp866");
    EXPECT_EQ(named(1, "1252"), "windows-1252");
    EXPECT_EQ(named(1, "NONE"), std::nullopt);
    EXPECT_EQ(named(2, "windows-1251"), "windows-1251");
    EXPECT_EQ(named(2, "UTF-8"), "utf-8");
    // With CHARSET:NONE the ENCODING field still counts, so the two header lines have to be looked
    // at together.
    EXPECT_EQ(ofx_declared_encoding("OFXHEADER:100\r\nENCODING:UTF-8\r\nCHARSET:NONE\r\n\r\n<OFX>"), "utf-8");
    EXPECT_FALSE(is_ofx_file("Дата;Сумма\r\n"));
    EXPECT_FALSE(is_ofx_file("<?xml version=\"1.0\"?><worksheet/>"));
}

// The encoding a file is read in, whatever its header claims, and its fields carried
// through the reading child's rows and back unchanged.
TEST(Ofx, ReadsInTheEncodingItsBytesAreInAndKeepsItsFieldsThroughTheRows) {
    struct Case {
        int version;
        std::string charset;
        FixtureEncoding bytes;
        Encoding read;
    };
    const Case cases[] = {
        {1, "1251", FixtureEncoding::windows1251, Encoding::windows1251},
        {1, "866", FixtureEncoding::cp866, Encoding::cp866},
        // A header that lies or says nothing gives way to the text.
        {1, "1252", FixtureEncoding::windows1251, Encoding::windows1251},
        {1, "866", FixtureEncoding::windows1251, Encoding::windows1251},
        {1, "NONE", FixtureEncoding::windows1251, Encoding::windows1251},
        {1, "NONE", FixtureEncoding::koi8r, Encoding::koi8r},
        // A byte-order mark before anything the header says.
        {1, "1251", FixtureEncoding::utf8_bom, Encoding::utf8},
        {2, "UTF-8", FixtureEncoding::utf8, Encoding::utf8},
        {2, "windows-1251", FixtureEncoding::windows1251, Encoding::windows1251},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset + " v" + std::to_string(c.version));
        OfxSpec spec = january();
        spec.version = c.version;
        spec.charset = c.charset;
        // The guillemets in january()'s name are left out because neither KOI8-R nor CP866 has
        // them, and this text has to be encoded in both.
        spec.operations[0].name = "Кофейня Зерно";
        spec.operations[1].name = "Зарплата за январь";
        const std::string bytes = encoded(ofx_text(spec), c.bytes);
        EXPECT_EQ(ofx_encoding(bytes), c.read);
        const Result<Table> table = ofx_table(bytes);
        ASSERT_TRUE(table.ok()) << table.error();
        EXPECT_EQ(table->kind, FileKind::ofx);
        const Result<OfxFile> back = ofx_of_table(*table);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back->version, c.version);
        EXPECT_EQ(back->organisation, "Северный банк");
        ASSERT_EQ(back->statements.size(), 1U);
        const OfxStatement& s = back->statements[0];
        EXPECT_EQ(s.account, "40817810500000012345");
        EXPECT_EQ(s.closing, "12500.50");
        ASSERT_EQ(s.operations.size(), 2U);
        EXPECT_EQ(s.operations[0].name, "Кофейня Зерно");
        EXPECT_EQ(s.operations[0].memo, "оплата картой");
        EXPECT_EQ(s.operations[1].name, "Зарплата за январь");
    }
    // Rows the child could not have answered are not taken for a file.
    Table stray;
    stray.kind = FileKind::ofx;
    // The kind is right, so the refusal must come from the rows: a single row of three cells gives
    // an error and not a partly filled OfxFile.
    stray.rows = {std::string("O") + kCellSeparator + "1" + kCellSeparator + "2"};
    EXPECT_FALSE(ofx_of_table(stray).ok());
}

// A file of a bank account and a card, each with its own operations and closing balance
// printed after them: the child's rows carry each statement before its own operations,
// exactly as the text reads, in both versions.
TEST(Ofx, RowsOfSeveralStatementsCarryWhatTheTextReads) {
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        OfxSpec bank = january();
        bank.version = version;
        // The text stays UTF-8 in both versions and the charset does not contradict it, because
        // the same string goes to read_ofx_text, which takes decoded text, and to ofx_table, which
        // works out the encoding from the bytes.
        bank.charset = version == 1 ? "NONE" : "UTF-8";
        OfxSpec card = bank;
        card.card = true;
        card.account = "5536913800001111";
        card.closing = "-300.00";
        // An empty name, an empty identifier and empty memos are included, since an empty cell
        // that got lost would shift the fields after it. The amounts add up to the closing
        // balance: -300.00 - 0.01 + 0.01 = -300.00.
        card.operations = {{"20240112", "-300.00", "C-1", "", "такси"}, {"20240113", "-0.01", "", "Комиссия", ""},
                           {"20240114", "0.01", "C-3", "Возврат", ""}};
        const std::string card_text = ofx_text(card);
        // Takes the card's message set alone, from its opening tag up to the closing OFX tag,
        // leaving out the second header and sign-on. This relies on ofx_text writing that set
        // last.
        const std::size_t from = card_text.find("<CREDITCARDMSGSRSV1>");
        const std::size_t to = card_text.find("</OFX>");
        std::string text = ofx_text(bank);
        text.insert(text.find("</OFX>"), card_text.substr(from, to - from));
        // A bank's empty statement between them.
        OfxSpec empty = bank;
        empty.account = "40817810500000099999";
        empty.operations.clear();
        const std::string empty_text = ofx_text(empty);
        const std::size_t empty_from = empty_text.find("<BANKMSGSRSV1>");
        // Going in before the card's set gives the order bank, empty, card, which the indexes 0, 1
        // and 2 below depend on. The file now holds two BANKMSGSRSV1 blocks, and both have to be
        // read.
        text.insert(text.find("<CREDITCARDMSGSRSV1>"), empty_text.substr(empty_from, empty_text.find("</OFX>") - empty_from));

        const Result<OfxFile> read = read_ofx_text(text);
        ASSERT_TRUE(read.ok()) << read.error();
        ASSERT_EQ(read->statements.size(), 3U);
        const Result<Table> table = ofx_table(text);
        ASSERT_TRUE(table.ok()) << table.error();
        // One row for the file, one for each of the three statements, then two operations of the
        // bank account, none of the empty one and three of the card: 9 rows.
        ASSERT_EQ(table->rows.size(), 1U + 3U + 2U + 0U + 3U);
        const Result<OfxFile> back = ofx_of_table(*table);
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(back->version, version);
        EXPECT_EQ(back->server_time, read->server_time);
        EXPECT_EQ(back->organisation, read->organisation);
        ASSERT_EQ(back->statements.size(), read->statements.size());
        for (std::size_t i = 0; i < read->statements.size(); ++i) {
            const OfxStatement& a = read->statements[i];
            const OfxStatement& b = back->statements[i];
            EXPECT_EQ(std::tie(a.card, a.bank_id, a.account, a.currency, a.start, a.end, a.closing, a.closing_as_of),
                      std::tie(b.card, b.bank_id, b.account, b.currency, b.start, b.end, b.closing, b.closing_as_of));
            ASSERT_EQ(a.operations.size(), b.operations.size());
            for (std::size_t j = 0; j < a.operations.size(); ++j) {
                const OfxOperation& x = a.operations[j];
                const OfxOperation& y = b.operations[j];
                EXPECT_EQ(std::tie(x.type, x.posted, x.amount, x.fitid, x.name, x.memo, x.currency),
                          std::tie(y.type, y.posted, y.amount, y.fitid, y.name, y.memo, y.currency));
            }
        }
        // The loop would also pass if both readings were wrong in the same way, so a few values
        // are pinned to literals.
        EXPECT_EQ(back->statements[0].operations[1].name, "Зарплата");
        EXPECT_EQ(back->statements[1].account, "40817810500000099999");
        EXPECT_TRUE(back->statements[2].card);
        EXPECT_EQ(back->statements[2].closing, "-300.00");
        EXPECT_EQ(back->statements[2].operations[0].memo, "такси");
        EXPECT_EQ(back->statements[2].operations[1].fitid, "");
        EXPECT_EQ(back->statements[2].operations[2].fitid, "C-3");
    }
}

TEST(Ofx, RefusesUnclosedAggregatesMissingStatementsAndOverlongValues) {
    std::string text = ofx_text(january());
    std::string cut = text.substr(0, text.find("</BANKTRANLIST>"));
    EXPECT_THAT(refusal(cut), HasSubstr("не закрыт до конца файла"));

    std::string misnested = text;
    // Ten characters are the length of the closing tag. With the last one gone, the list is closed
    // while its operation is still open, which is a different refusal from running out of file.
    misnested.erase(misnested.rfind("</STMTTRN>"), 10);
    EXPECT_THAT(refusal(misnested), HasSubstr("элемент STMTTRN не закрыт"));

    std::string stray = text;
    stray.insert(stray.find("</OFX>"), "</LEDGERBAL>\n");
    EXPECT_THAT(refusal(stray), HasSubstr("закрыт элемент LEDGERBAL, который не открыт"));

    std::string twice = text;
    // The added field has no closing tag, as version 1 allows, so the refusal is for the second
    // TRNAMT in one operation and not for malformed text.
    twice.insert(twice.find("<FITID>A-1"), "<TRNAMT>-1.00\n");
    EXPECT_THAT(refusal(twice), HasSubstr("поле TRNAMT повторяется"));

    EXPECT_THAT(refusal("OFXHEADER:100\r\n\r\n<OFX>\n<SIGNONMSGSRSV1>\n</SIGNONMSGSRSV1>\n</OFX>\n"),
                HasSubstr("нет выписки"));

    OfxSpec long_memo = january();
    long_memo.operations[0].memo = std::string(4097, 'x');
    EXPECT_THAT(refusal(ofx_text(long_memo)), HasSubstr("длиннее 4096 знаков"));
    long_memo.version = 2;
    long_memo.charset = "UTF-8";
    EXPECT_THAT(refusal(ofx_text(long_memo)), HasSubstr("длиннее 4096 знаков"));

    std::string deep = "OFXHEADER:100\r\n\r\n<OFX>";
    // None of the hundred elements is closed, but the message must be about nesting, so the depth
    // has to be checked while reading and not once the end is reached.
    for (int i = 0; i < 100; ++i) deep += "<A>";
    EXPECT_THAT(refusal(deep), HasSubstr("вложенность"));

    OfxSpec many = january();
    OfxBounds bounds;
    bounds.operations = 1;
    EXPECT_THAT(refusal(ofx_text(many), bounds), HasSubstr("больше 1 операций"));
}

TEST(Ofx, AnXmlFileWithADtdAnEntityBombOrAnExternalEntityIsRefused) {
    OfxSpec spec = january();
    spec.version = 2;
    spec.charset = "UTF-8";
    const std::string text = ofx_text(spec);
    const std::size_t body = text.find("<OFX>");
    const std::string bomb = text.substr(0, body) +
                             "<!DOCTYPE OFX [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
                             text.substr(body);
    std::string with_bomb = bomb;
    // Eight Cyrillic letters take 16 bytes in UTF-8, hence the length replaced. Expanded, a is 10
    // characters, b 100, c 1000 and d 10000, so these ten references would give 100000. The
    // refusal names the DTD itself, not the size of the result.
    with_bomb.replace(with_bomb.find("Зарплата"), 16, "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;");
    EXPECT_THAT(refusal(with_bomb), HasSubstr("DTD"));

    std::string external = text.substr(0, body) + "<!DOCTYPE OFX [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + text.substr(body);
    external.replace(external.find("Зарплата"), 16, "&x;");
    EXPECT_THAT(refusal(external), HasSubstr("DTD"));

    std::string undeclared = text;
    // With no DTD to blame, the unknown entity has to be refused as damaged XML and not dropped or
    // left in the name.
    undeclared.replace(undeclared.find("Зарплата"), 16, "&x;");
    EXPECT_THAT(refusal(undeclared), HasSubstr("XML повреждён"));
}

}  // namespace
}  // namespace korvelin::bankfiles
