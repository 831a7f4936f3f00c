/*
 * Writes one statement as a single string, from the header through sign-on, account, operations
 * and optional closing balance to the closing tags. The version decides the header and, through
 * leaf, whether leaf elements are closed; the card flag decides the wrappers and the account
 * block. Values are copied in as given, without checks or escaping.
 */
#include "support/ofx_builder.hpp"

#include <fmt/format.h>

namespace korvelin::testing {

namespace {

// An element: closed in 2.x, a leaf left open in 1.x.
std::string leaf(const OfxSpec& spec, const std::string& name, const std::string& value) {
    // For CODE and 0 this gives <CODE>0</CODE> in version 2 and <CODE>0 in any other.
    if (spec.version == 2) return fmt::format("<{0}>{1}</{0}>\n", name, value);
    return fmt::format("<{}>{}\n", name, value);
}

}  // namespace

std::string ofx_text(const OfxSpec& s) {
    std::string out;
    // The charset is only a label here: the text stays UTF-8 whatever it says, so it has to agree
    // with the encoding the test converts to.
    if (s.version == 2) {
        out += fmt::format("<?xml version=\"1.0\" encoding=\"{}\" standalone=\"no\"?>\n", s.charset);
        out += "<?OFX OFXHEADER=\"200\" VERSION=\"220\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n";
    } else {
        // The empty line at the end separates the 1.x header from the body.
        out += fmt::format(
            "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:{}\r\n"
            "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n",
            s.charset);
    }
    out += "<OFX>\n<SIGNONMSGSRSV1>\n<SONRS>\n<STATUS>\n" + leaf(s, "CODE", "0") + leaf(s, "SEVERITY", "INFO") + "</STATUS>\n";
    out += leaf(s, "DTSERVER", s.server_time) + leaf(s, "LANGUAGE", "RUS");
    out += "<FI>\n" + leaf(s, "ORG", s.organisation) + leaf(s, "FID", "1234") + "</FI>\n</SONRS>\n</SIGNONMSGSRSV1>\n";
    // The wrappers opened here and below are closed in reverse order at the end, under the same
    // card flag; change both places together.
    out += s.card ? "<CREDITCARDMSGSRSV1>\n<CCSTMTTRNRS>\n" : "<BANKMSGSRSV1>\n<STMTTRNRS>\n";
    out += leaf(s, "TRNUID", "1") + "<STATUS>\n" + leaf(s, "CODE", "0") + leaf(s, "SEVERITY", "INFO") + "</STATUS>\n";
    out += s.card ? "<CCSTMTRS>\n" : "<STMTRS>\n";
    out += leaf(s, "CURDEF", s.currency);
    if (s.card) {
        out += "<CCACCTFROM>\n" + leaf(s, "ACCTID", s.account) + "</CCACCTFROM>\n";
    } else {
        out += "<BANKACCTFROM>\n" + leaf(s, "BANKID", "044525000") + leaf(s, "ACCTID", s.account) +
               leaf(s, "ACCTTYPE", "CHECKING") + "</BANKACCTFROM>\n";
    }
    out += "<BANKTRANLIST>\n" + leaf(s, "DTSTART", s.start) + leaf(s, "DTEND", s.end);
    for (const OfxOperationSpec& op : s.operations) {
        // The type comes from the first character alone: "-1500.00" is a DEBIT, while "1500.00",
        // "+1500.00" and "0" are CREDIT. The minus must be the ASCII one.
        out += "<STMTTRN>\n" + leaf(s, "TRNTYPE", op.amount.starts_with('-') ? "DEBIT" : "CREDIT") +
               leaf(s, "DTPOSTED", op.posted) + leaf(s, "TRNAMT", op.amount) + leaf(s, "FITID", op.fitid);
        // An empty name or memo leaves the element out instead of writing it empty.
        if (!op.name.empty()) out += leaf(s, "NAME", op.name);
        if (!op.memo.empty()) out += leaf(s, "MEMO", op.memo);
        out += "</STMTTRN>\n";
    }
    out += "</BANKTRANLIST>\n";
    // Without a closing amount the whole balance block is missing and closing_as_of goes unused.
    if (s.closing)
        out += "<LEDGERBAL>\n" + leaf(s, "BALAMT", *s.closing) + leaf(s, "DTASOF", s.closing_as_of) + "</LEDGERBAL>\n";
    out += s.card ? "</CCSTMTRS>\n</CCSTMTTRNRS>\n</CREDITCARDMSGSRSV1>\n" : "</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n";
    out += "</OFX>\n";
    return out;
}

}  // namespace korvelin::testing
