#pragma once
// Applying one edit of the reference data: one transaction that reads what undoing it
// needs, writes, proves that the categories and the registry still build, and commits.
// The inverse it gives is itself an edit; nothing of it is kept here.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "records/edit.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::undo {

struct Applied {
    std::optional<std::string> folder;      // the account an add_contract filed under
    std::optional<records::Edit> inverse;   // applying it undoes the edit
};

// `db` is a writer connection outside any transaction. Every failure leaves the
// database as it was.
Result<Applied> apply(Connection& db, const records::Edit& edit);
// The same inside the caller's transaction, begun IMMEDIATE: the edit stands or falls
// with what the caller writes after it.
Result<Applied> apply_within(Connection& db, const records::Edit& edit);

// The text trimmed, or "пустое поле: {field}" when nothing visible is left.
Result<std::string> required_text(std::string_view text, std::string_view field);
// A party's incoming as stored: "income" is none, "refund" itself.
Result<std::optional<std::string>> parse_incoming(std::string_view text);

// Failed writes told by the constraint they broke; any other error is returned as it is.
Error explain_label_unique(Error error);
Error explain_alias_check(Error error);
// `noun`: "правило" or "категорию".
Error explain_restore(std::string_view noun, Error error);
std::string registry_broken(std::string_view message);

}  // namespace korvelin::store::undo
