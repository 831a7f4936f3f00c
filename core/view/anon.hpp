#pragma once
// The anonymised display: a screen shown without card, account and contract numbers,
// alias patterns or the raw statement texts. The program settles its display once, at
// start; a command hands it to its view, whose build passes its finished record through
// these. Only fields of the records change; the database is never read.
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::records {
struct OpsPage;
struct OpRow;
struct PatternSuggestion;
struct MarkPreview;
struct UntrackedPreview;
struct Overview;
struct AccountStatements;
struct Directory;
}  // namespace korvelin::records
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::view {

// How a view shows its record: as built, or masked for the anonymised display.
enum class Display { plain, anonymised };

// Every ASCII digit becomes "•"; everything else, other scripts' digits included, stays.
std::string mask_digits(std::string_view text);

}  // namespace korvelin::view

namespace korvelin::view::operations {
// Descriptions become the book's cleaned texts (empty for an id the book lacks),
// titles are made again from them, card labels lose their digits.
records::OpsPage anonymize(records::OpsPage page, const ledger::Book& book);
// One row's texts the same way, `text` being the book's cleaned text of its operation;
// its title is the caller's to make again.
void anonymize_row(records::OpRow& row, std::string_view text);
}  // namespace korvelin::view::operations

namespace korvelin::view::mark {
std::vector<records::PatternSuggestion> anonymize_suggestions(std::vector<records::PatternSuggestion> suggestions);
// Sample titles made again from the book's cleaned texts.
records::MarkPreview anonymize_samples(records::MarkPreview preview, const ledger::Book& book);
records::UntrackedPreview anonymize_samples(records::UntrackedPreview preview, const ledger::Book& book);
}  // namespace korvelin::view::mark

namespace korvelin::view::overview {
// Statement file paths and names lose their digits; absent ones stay absent.
records::Overview anonymize(records::Overview overview);
// The same over the statements of `statements`.
std::vector<records::AccountStatements> anonymize(std::vector<records::AccountStatements> statements);
}  // namespace korvelin::view::overview

namespace korvelin::view::directory {
// Contract numbers lose their digits; every alias pattern reads "•••". The proposals
// are left as they are: the build makes them from cleaned texts for this display.
records::Directory anonymize(records::Directory directory);
}  // namespace korvelin::view::directory
