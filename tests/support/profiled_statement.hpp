#pragma once
// Statements of made-up banks' layouts as PDFs, each with the profile that reads it and
// every operation it holds: multi-page tables whose descriptions wrap over several lines,
// the table's header on every page, a foot on every page. Names, accounts and amounts
// are invented; the same options give the same bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/day.hpp"
#include "records/file_profile.hpp"
#include "support/statement_pdf.hpp"

namespace korvelin::testing {

enum class ProfiledLayout {
    // The opening and closing printed in a head block above the table (labels), the
    // header over two lines, a signed amount column, a totals line «Итого» under the rows.
    head_totals,
    // A date-and-time column, signed amounts with U+2212 and a balance column, newest
    // first; a page subtotal passed over by `skip_lines`; the account in the profile.
    balance_column,
    // Debit and credit columns, a document number, a counterparty and a purpose that
    // both wrap, two-digit years; the turnovers and the closing printed after the rows.
    debit_credit,
};

struct ProfiledOptions {
    ProfiledLayout layout = ProfiledLayout::head_totals;
    // Rows of operations; the pages follow from them.
    std::size_t rows = 40;
    // When set, rows stop once this many pages are full: a statement of N full pages asks
    // for about 50·N rows (a page holds 20 to 45 of them, by layout and wrapping).
    std::optional<std::size_t> pages = std::nullopt;
    std::uint32_t seed = 1;
    // This row (from 0, in the order of days) printed one kopeck off, the figures and
    // balances printed kept as the true rows give them.
    std::optional<std::size_t> tampered_row = std::nullopt;
    // Amounts printed with the rouble's sign «₽» after them (the balance column's layout).
    bool rouble_sign = true;
    // The first day of the period; the next statement of a layout starts where one ends.
    Day first_day = day::from_ymd(2025, 3, 1);
};

// One operation as the statement holds it.
struct ProfiledOperation {
    Day day;
    std::optional<std::string> time;
    std::string amount;  // signed, two places: "-1234.50"
    std::string description;  // its wrapped lines joined by one blank
    std::optional<std::string> doc_id;
};

struct ProfiledStatement {
    StatementPdf pdf;
    records::FileProfile profile;
    // In the order the statement is stored: oldest first.
    std::vector<ProfiledOperation> operations;
    std::string account;
    std::string opening;  // two places
    std::string closing;
    Day from;
    Day to;
    std::size_t pages = 0;
};

ProfiledStatement profiled_statement(const ProfiledOptions& options);

// A PDF profile (unchecked) of three columns cut by `bands`: a day «ДД.ММ.ГГГГ», a
// description and an amount as printed, the account in the profile.
records::FileProfile three_column_profile(std::vector<double> bands, std::vector<std::string> header);

}  // namespace korvelin::testing
