/*
 * Joins an operation's fields with '|' in a fixed order and hashes the text; fingerprints already
 * stored match only while order and formats stay the same.
 */
#include "store/import/fingerprint.hpp"

#include "base/sha256.hpp"

namespace korvelin::store::import {
namespace {

// An absent field keeps its place, so a lone doc id cannot read as a currency.
constexpr std::string_view kNone = "None";

void append_part(std::string& out, std::string_view part) {
    out += '|';
    out += part;
}

}  // namespace

std::string fingerprint(const statement::ParsedOperation& op) {
    std::string text = day::iso(op.date);
    append_part(text, op.book_date ? day::iso(*op.book_date) : std::string(kNone));
    append_part(text, op.time ? *op.time : kNone);
    append_part(text, op.amount.to_string());
    append_part(text, op.op_amount ? op.op_amount->to_string() : std::string(kNone));
    append_part(text, op.op_currency ? *op.op_currency : kNone);
    append_part(text, op.doc_id ? *op.doc_id : kNone);
    append_part(text, op.description);
    return sha256::hex_of(text);
}

}  // namespace korvelin::store::import
