#pragma once
// A mapping profile of a bank's table layout (a CSV, a spreadsheet or a PDF's page) as
// the commands carry it (file_profiles, file_profile_save, file_preview): how the columns
// of one layout become operations. Checked and matched by bankfiles/profile.*.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "records/fields.hpp"

namespace korvelin::records {

// Columns of the table, 0-based as file_preview shows them; none where the file has none.
struct FileProfileColumns {
    using Column = std::optional<std::uint32_t>;
    Column date;
    Column time;
    Column book_date;
    Column amount;
    Column debit;
    Column credit;
    Column direction;
    Column currency;
    Column op_amount;
    Column op_currency;
    std::vector<std::uint32_t> description;
    Column counterparty;
    Column mcc;
    Column card;
    Column balance;
    Column id;
    Column status;
    Column account;

    static constexpr std::string_view record_name = "FileProfileColumns";
    static constexpr auto fields() {
        using C = FileProfileColumns;
        return std::tuple{field("date", &C::date),
                          field("time", &C::time),
                          field("book_date", &C::book_date),
                          field("amount", &C::amount),
                          field("debit", &C::debit),
                          field("credit", &C::credit),
                          field("direction", &C::direction),
                          field("currency", &C::currency),
                          field("op_amount", &C::op_amount),
                          field("op_currency", &C::op_currency),
                          field("description", &C::description),
                          field("counterparty", &C::counterparty),
                          field("mcc", &C::mcc),
                          field("card", &C::card),
                          field("balance", &C::balance),
                          field("id", &C::id),
                          field("status", &C::status),
                          field("account", &C::account)};
    }
};

// A cell above the header: [row, column].
using FileProfileCell = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

struct FileProfileTotals {
    FileProfileCell opening;
    FileProfileCell closing;
    FileProfileCell income;
    FileProfileCell spending;
    FileProfileCell period_from;
    FileProfileCell period_to;

    static constexpr std::string_view record_name = "FileProfileTotals";
    static constexpr auto fields() {
        using T = FileProfileTotals;
        return std::tuple{field("opening", &T::opening),   field("closing", &T::closing),
                          field("income", &T::income),     field("spending", &T::spending),
                          field("period_from", &T::period_from), field("period_to", &T::period_to)};
    }
};

// Texts a PDF prints before the figures of its statement; the figure follows the text on
// its line. None where the file prints no such text.
struct FileProfileLabels {
    std::optional<std::string> account;
    std::optional<std::string> period;
    std::optional<std::string> opening;
    std::optional<std::string> closing;
    std::optional<std::string> income;
    std::optional<std::string> spending;

    static constexpr std::string_view record_name = "FileProfileLabels";
    static constexpr auto fields() {
        using L = FileProfileLabels;
        return std::tuple{field("account", &L::account), field("period", &L::period),
                          field("opening", &L::opening), field("closing", &L::closing),
                          field("income", &L::income),   field("spending", &L::spending)};
    }
};

struct FileProfile {
    std::string name;
    std::string bank;  // the bank's name as shown
    std::string format = "csv";
    std::vector<std::string> header;
    std::optional<std::string> signature;  // made by the program; a value sent is ignored
    std::optional<std::string> encoding;   // encoding_name's; none for XLSX
    std::optional<std::string> delimiter;  // none for XLSX
    std::uint32_t header_row = 0;
    FileProfileColumns columns;
    std::string date_format;
    std::string decimal_mark;
    std::string amount_sign;
    std::vector<std::string> outgoing;
    std::vector<std::string> skip;
    std::vector<std::string> pending;
    std::optional<std::string> account_number;
    std::optional<std::string> currency;
    FileProfileTotals totals;
    std::optional<std::string> sheet;  // XLSX: the sheet's name, none for the first; none for CSV
    // A PDF's keys, absent from a table's profile (its stored form stays as it was).
    // The column edges in the page's points from its left edge: k + 1 ascending numbers
    // cutting the page into k columns, which the columns above number.
    std::optional<std::vector<double>> bands;
    // Lines the header is printed over (1 to 3); none is one.
    std::optional<std::uint32_t> header_lines;
    std::optional<FileProfileLabels> labels;
    // A line (a table's row: its first non-empty cell) starting with one of `end` ends the
    // operations: neither it nor anything after it is one (a totals row, «Итого»). A PDF's
    // line starting with one of `skip_lines` is passed over wherever it stands.
    std::optional<std::vector<std::string>> end;
    std::optional<std::vector<std::string>> skip_lines;

    static constexpr std::string_view record_name = "FileProfile";
    static constexpr auto fields() {
        using P = FileProfile;
        return std::tuple{field("name", &P::name),
                          field("bank", &P::bank),
                          field("format", &P::format),
                          field("header", &P::header),
                          field("signature", &P::signature),
                          field("encoding", &P::encoding),
                          field("delimiter", &P::delimiter),
                          field("header_row", &P::header_row),
                          field("columns", &P::columns),
                          field("date_format", &P::date_format),
                          field("decimal_mark", &P::decimal_mark),
                          field("amount_sign", &P::amount_sign),
                          field("outgoing", &P::outgoing),
                          field("skip", &P::skip),
                          field("pending", &P::pending),
                          field("account_number", &P::account_number),
                          field("currency", &P::currency),
                          field("totals", &P::totals),
                          field("sheet", &P::sheet),
                          omittable("bands", &P::bands),
                          omittable("header_lines", &P::header_lines),
                          omittable("labels", &P::labels),
                          omittable("end", &P::end),
                          omittable("skip_lines", &P::skip_lines)};
    }
};

}  // namespace korvelin::records
