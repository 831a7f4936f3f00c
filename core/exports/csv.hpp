#pragma once
// The feed's rows as a table that a spreadsheet with a Russian locale opens by a double
// click: UTF-8 with a byte-order mark, ";" between cells, CRLF, quoted as RFC 4180 asks;
// days "ДД.ММ.ГГГГ", amounts with a decimal comma. A text cell a spreadsheet would take
// for a formula starts with "'": a statement's text is outside input and must never run.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/file_write.hpp"
#include "base/result.hpp"
#include "exports/stream.hpp"
#include "records/ops_query.hpp"
#include "view/anon.hpp"
#include "view/operations.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::exports::csv {

// Every row the feed's query selects (no page's limit), oldest first, handed to `sink`.
// Gives the number of rows; the feed's failures and the sink's end it.
Result<std::uint64_t> write(store::Connection& db, const ledger::Book& book, const records::OpsQuery& query,
                            view::Display display, const files::StreamSink& sink, const Progress& progress);
// The same with the rows chosen beforehand (view::operations::choose_rows, the only part
// that reads the database): made from `book`, the book they were chosen from, alone.
Result<std::uint64_t> write(const view::operations::Chosen& chosen, const ledger::Book& book, view::Display display,
                            const files::StreamSink& sink, const Progress& progress);

// One text cell as the table holds it: each control character a space and no
// bidirectional override or isolate, kept from a formula, quoted when it must be.
void append_text_cell(std::string& out, std::string_view text);

}  // namespace korvelin::exports::csv
