#pragma once
// The directory screen: everything the user keeps by hand (own accounts with their
// contracts, parties, cards, categories with their rules) and the outside agent's
// pending category proposals, each with what applying it would change.
#include <vector>

#include "base/result.hpp"
#include "records/directory.hpp"
#include "view/anon.hpp"

namespace korvelin::store {
class Connection;
}
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::view::directory {

// Reads the reference tables through the command's read-only connection (for their row
// ids and every edited column) and the book for usage counts; writes nothing. Under
// the anonymised display the proposals show cleaned texts and the record is masked.
Result<records::Directory> build(store::Connection& db, const ledger::Book& book, Display display = Display::plain);

// Counts ahead what the screen reads of the whole book (each contract's, party's and
// category's operations), kept in the book's memo: the first visit then reads only the
// reference tables.
void count_ahead(const ledger::Book& book);

// The book's categories in their order, each with its rules (newest first), the
// operations the classification puts into it and how many of those were picked by hand.
Result<std::vector<records::CategoryEntry>> category_rules(store::Connection& db, const ledger::Book& book);

// Pending proposals in id order, those of a category no longer in the book left out.
// `descriptions`: the previews show statement descriptions, otherwise cleaned texts.
// A rule proposal whose pattern does not compile is listed with an empty preview, so
// that it can still be rejected.
Result<std::vector<records::ProposalView>> proposals(store::Connection& db, const ledger::Book& book,
                                                     bool descriptions);

}  // namespace korvelin::view::directory
