#pragma once
// The whole book as a plain-text journal that hledger and ledger read as it is: one
// balanced transaction an operation (a paired own transfer or conversion is one, a
// conversion with its total price "@@"), dated by the booking day with the operation's
// own day second, the central bank's stored rates as "P" lines, every account opened
// with its first statement's opening balance against «Капитал:Начальные остатки», and
// every statement's closing balance a balance assertion on a posting of zero (when its
// last day is whole: a statement made on its last day printed its closing mid-day).
// The head declares, before anything uses them, the commodities, the tags (`id`,
// `statement`) and every account in the order the write meets it, each with its hledger
// type (A money, E the openings and what is neither income nor spending, R income, X
// spending), so that both tools' strict modes pass and `hledger bs`/`is` show the books;
// it says which of the two dates the program's figures follow and the commands that give them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/day.hpp"
#include "base/file_write.hpp"
#include "base/result.hpp"
#include "exports/stream.hpp"
#include "view/anon.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::exports::journal {

// One statement's printed balances as stored.
struct StatementBalance {
    std::int64_t id = 0;
    std::string account;  // folder
    std::string contract;
    std::string currency;
    Day period_from;
    Day covered_to;
    std::optional<Day> created;
    std::optional<std::int64_t> opening;  // kopecks
    std::optional<std::int64_t> closing;
    // Stored with nothing to check it against: the journal names it, asserting nothing,
    // with what is known of it: why its file's totals failed (its note), else the closing
    // its file printed (`closing`).
    bool unchecked = false;
    std::optional<std::string> note;
    // The bank's name the account's files gave (a bank outside the fixed table), else none.
    std::optional<std::string> bank_name;
};

// Every statement, by first day, then id; a stored day that does not read fails.
Result<std::vector<StatementBalance>> read_balances(store::Connection& db);

struct Head {
    std::string_view version;  // the program's
    Day day;                   // of the export
};

// What a journal holds, counted as the feed counts its rows over the whole book (an own
// transfer or conversion with its other leg is one), and beside them the moves between
// an account and its own deposit, which the journal writes and the feed leaves out.
struct Written {
    std::uint64_t operations = 0;
    std::uint64_t internal = 0;
};

// Writes the journal of `book` and its statements to `sink`. Under the anonymised display
// an operation reads as the book's cleaned text and a contract number without its digits.
Result<Written> write(const ledger::Book& book, const std::vector<StatementBalance>& statements, const Head& head,
                      view::Display display, const files::StreamSink& sink, const Progress& progress);

}  // namespace korvelin::exports::journal
