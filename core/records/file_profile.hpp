#pragma once
// A mapping profile of a bank's CSV layout as the commands carry it (file_profiles,
// file_profile_save, file_preview): how the columns of one layout become operations.
// Checked and matched by bankfiles/profile.*.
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
    // A row whose first non-empty cell starts with one of `end` (a totals row, «Итого»)
    // ends the operations: neither it nor any row after it is one.
    std::optional<std::vector<std::string>> end;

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
                          omittable("end", &P::end)};
    }
};

}  // namespace korvelin::records
