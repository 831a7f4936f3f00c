#pragma once
// The anonymised display: with KORVELIN_ANON exactly "1" the reading commands pass
// their finished records through these before they are written, so that a screen can
// be shown without card, account and contract numbers, alias patterns or the raw
// statement texts. Only fields of the records change; the database is never read.
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::records {
struct OpsPage;
struct PatternSuggestion;
struct MarkPreview;
struct UntrackedPreview;
struct Overview;
struct Directory;
}  // namespace korvelin::records
namespace korvelin::ledger {
struct Book;
}

namespace korvelin::view {

// Read anew on every call: "1" and nothing else switches it on.
bool anonymised_display();
// Every ASCII digit becomes "•"; everything else, other scripts' digits included, stays.
std::string mask_digits(std::string_view text);

}  // namespace korvelin::view

namespace korvelin::view::operations {
// Descriptions become the book's cleaned texts (empty for an id the book lacks),
// titles are made again from them, card labels lose their digits.
records::OpsPage anonymize(records::OpsPage page, const ledger::Book& book);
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
}  // namespace korvelin::view::overview

namespace korvelin::view::directory {
// Contract numbers lose their digits; every alias pattern reads "•••". The proposals
// are the caller's: it computes them again without statement descriptions.
records::Directory anonymize(records::Directory directory);
}  // namespace korvelin::view::directory
