#pragma once
// The short name the interface shows for an operation: a merchant, a person, a fixed
// phrase for deposits, loans and interest. Pure; safe from any thread.
#include <optional>
#include <string>
#include <string_view>

#include "statement/op_kind.hpp"

namespace korvelin::ledger {
struct LedgerOp;
}

namespace korvelin::title {

// At most 90 characters ("…" ends a cut title); "" for a blank text.
std::string normalize(std::string_view text, std::optional<statement::OpKind> kind);
// The same for a kind as stored, which names none when the table lacks it.
std::string normalize(std::string_view text, std::string_view kind_text);
// A merchant text tidied: payment-service prefix, "*digits*" joints and a trailing
// number removed.
std::string rewrite(std::string_view text);

}  // namespace korvelin::title

namespace korvelin::ledger {

// The title of the operation's description as stored, with its kind.
std::string title(const LedgerOp& op);

}  // namespace korvelin::ledger
