#pragma once
// OFX statements, 1.x (SGML, leaf elements left unclosed, a header of KEY:VALUE lines) and
// 2.x (XML), read from their text (decoded to UTF-8) into their fields as text, for the
// program to map. Bank and card statements only (STMTRS, CCSTMTRS). Bounded by
// construction: nesting, a value's characters, the operations and the answer's bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bankfiles/encoding.hpp"
#include "bankfiles/table.hpp"
#include "base/result.hpp"

namespace korvelin::bankfiles {

struct OfxOperation {
    std::string type;     // TRNTYPE
    std::string posted;   // DTPOSTED as printed
    std::string amount;   // TRNAMT as printed
    std::string fitid;    // FITID
    std::string name;     // NAME, else PAYEE's NAME
    std::string memo;     // MEMO
    std::string currency; // CURRENCY's CURSYM, when the amount is in another currency
};

struct OfxStatement {
    bool card = false;          // CCSTMTRS
    std::string bank_id;        // BANKACCTFROM's BANKID
    std::string account;        // ACCTID
    std::string currency;       // CURDEF
    std::string start, end;     // BANKTRANLIST's DTSTART, DTEND
    std::string closing;        // LEDGERBAL's BALAMT, empty when none
    std::string closing_as_of;  // LEDGERBAL's DTASOF
    std::vector<OfxOperation> operations;
};

struct OfxFile {
    int version = 1;           // 1: SGML, 2: XML
    std::string server_time;   // SONRS's DTSERVER
    std::string organisation;  // SONRS's FI/ORG
    std::vector<OfxStatement> statements;
};

struct OfxBounds {
    std::size_t depth = 64;
    std::size_t value_characters = 4096;
    std::size_t operations = 1'000'000;
    std::size_t statements = 1'000;
    // The fields' text together, as the child's answer carries it: three times the 50 MiB
    // a statement's file may hold, the most its text becomes in UTF-8, so that no file
    // within that bound meets this one.
    std::size_t answer_bytes = std::size_t{150} << 20;
};

// Whether the bytes look like OFX: its header or an <OFX> element at the start (after a
// UTF-8 byte-order mark and blanks).
bool is_ofx_file(std::string_view bytes);

// The encoding the file names: the 1.x header's CHARSET (1251: "windows-1251", 866:
// "cp866") or ENCODING (UTF-8: "utf-8"), or the 2.x XML declaration's, lowercased; none
// when it names none or one the header has no word for. The header is ASCII in every
// encoding read, so the bytes are looked at undecoded.
std::optional<std::string> ofx_declared_encoding(std::string_view bytes);

// The file's statements from its text in UTF-8; refused (never naming the file: the
// caller names it) when it holds no bank or card statement, when an aggregate is left
// open to the end or closed out of order, or past a bound; a 2.x file's DTD, entity or
// external reference is refused.
Result<OfxFile> read_ofx_text(std::string_view text, const OfxBounds& bounds = {});

// The encoding an OFX file is read in: a byte-order mark's; then the one its header or XML
// declaration names when it is ours and the bytes read under it (a header often lies);
// else as any text file's (detect).
std::optional<Encoding> ofx_encoding(std::string_view bytes);

// The file's fields as a table's rows, as the reading child answers them: "F", the version,
// DTSERVER, FI/ORG; then per statement "S", card ("1"/"0"), BANKID, ACCTID, CURDEF,
// DTSTART, DTEND, LEDGERBAL's BALAMT and DTASOF; after it per operation "O", TRNTYPE,
// DTPOSTED, TRNAMT, FITID, NAME, MEMO, CURSYM. A value holds no control character, so no
// cell separator.
Result<Table> ofx_table(std::string_view bytes);
// The fields back from those rows, in the program's process; each row of `let_go` (the
// table's own rows) is let go once read.
Result<OfxFile> ofx_of_table(const Table& table, std::vector<std::string>* let_go = nullptr);

}  // namespace korvelin::bankfiles
