#pragma once
// Category proposals that an outside agent tool writes into the database: a rule for
// a category, or a category for one operation. The program never writes a new one;
// it lists the pending ones and moves their status. The writing functions run inside
// the edit engine's transaction and neither begin nor commit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "records/edit.hpp"
#include "store/sqlite.hpp"

namespace korvelin::store::proposal {

struct OperationTarget {
    std::string account;  // folder "<банк>/<счёт>"
    std::string fp;
    friend bool operator==(const OperationTarget&, const OperationTarget&) = default;
};

// What a proposal changes: a rule pattern, or the hand-picked category of one operation.
using ProposalTarget = std::variant<std::string, OperationTarget>;

struct Proposal {
    std::int64_t id = 0;
    std::string created;  // as stored; empty from `fetch`
    std::int64_t category = 0;
    ProposalTarget target;
    std::string note;  // empty from `fetch`
    friend bool operator==(const Proposal&, const Proposal&) = default;
};

enum class Stage { pending, applied };  // status 'new' and 'applied'

// Pending proposals in id order; damaged rows (an operation half given) are left out.
Result<std::vector<Proposal>> list_new(Connection& db);
// Pending rows, damaged ones included.
Result<std::int64_t> count_new(Connection& db);
// count_new, or 0 on a database that has no proposal table yet.
Result<std::int64_t> pending_count(Connection& db);

// The proposal with that id and status; its `created` and `note` are left empty.
Result<Proposal> fetch(Connection& db, std::int64_t id, Stage stage);
// The edit that undoes applying the pending proposal, or none when it is not pending
// (apply, which runs next, reports that).
Result<std::optional<records::Edit>> prior_state(Connection& db, std::int64_t id);
Status apply(Connection& db, std::int64_t id);
Status reject(Connection& db, std::int64_t id);
// Back to pending: the rule removed when applying added it, the operation's former
// hand-picked category put back (or the choice removed when there was none).
Status unapply(Connection& db, std::int64_t id, bool remove_rule, std::optional<std::int64_t> previous);

}  // namespace korvelin::store::proposal
