#pragma once
// What a bank file becomes: the statement record the PDF parsers make, one per account
// the file holds, each checked along the ladder, and the rows left out.
#include <cstdint>
#include <vector>

#include "bankfiles/column_reads.hpp"
#include "bankfiles/ladder.hpp"
#include "bankfiles/profile.hpp"
#include "bankfiles/table.hpp"
#include "base/result.hpp"
#include "statement/statement.hpp"

namespace korvelin::bankfiles {

// The name a 1C file's accounts take for their bank until the user renames it.
inline constexpr std::string_view kExchangeBankName = "Банк из файла";

struct FileStatements {
    std::vector<statement::Statement> statements;  // one per account, in the file's order
    std::uint64_t skipped = 0;                     // rows whose status the profile skips
    std::uint64_t pending = 0;                     // rows still in processing: not booked
};

// A CSV file's table mapped by `profile`. Refused (naming the row where one applies,
// never the file): a header that is not the profile's, a row with more cells than the
// header, an unreadable day or amount, two currencies for one account, no account
// number, a failed check.
// How a preview maps a table: the columns parsed before on it, and how many of each
// statement's first operations it shows. Its other operations keep their day, amounts
// and every check they take part in, not their texts (description, document number,
// card), which no check reads; one whose texts the file's text rules would change or
// refuse is mapped whole, so that the statement and its problems are the import's.
struct PreviewMapping {
    ColumnReads* reads = nullptr;
    std::size_t shown = 0;
};

Result<FileStatements> csv_statements(const Table& table, const Profile& profile, const ImportChoices& choices,
                                      std::vector<std::string>* let_go = nullptr, const PreviewMapping* preview = nullptr);

// A 1C exchange file's header and documents: one statement per account section, its
// printed opening, turnovers and closing checked.
Result<FileStatements> exchange_statements(const Table& table, const ImportChoices& choices);

// An OFX file's statements: one per account, its day DTPOSTED's as printed, its id FITID,
// its text NAME and MEMO, its closing LEDGERBAL's (joined to the account's history where
// it is stored, import/joined.hpp), its creation DTSERVER's day.
struct OfxFile;
Result<FileStatements> ofx_statements(const OfxFile& file, const ImportChoices& choices);

// Every amount of the file's operations at two places, however the file wrote it: the
// same operation written «-250» in one file and «-250,00» in another is one fingerprint.
Status amounts_at_kopecks(FileStatements& file);

// Any, by the table's kind (a CSV needs its profile), its amounts at two places. With
// `preview`, a column's cells parsed before on this same table are taken from its reads,
// those parsed now are added to them, and only the operations shown carry their texts.
Result<FileStatements> file_statements(const Table& table, const Profile* profile, const ImportChoices& choices,
                                       const PreviewMapping* preview = nullptr);
// The same for a table read for this alone: a table's rows are let go as they are mapped,
// so a long file's rows and its operations are not held whole side by side.
Result<FileStatements> file_statements(Table&& table, const Profile* profile, const ImportChoices& choices);

}  // namespace korvelin::bankfiles
