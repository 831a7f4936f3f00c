#pragma once
// Which statements are missing: over the whole history, the own transfers left without
// their second side, grouped by account and by the probable other side (a bank when
// the text names one); the transfers with untracked own accounts; and the holes
// between an account's first and last statement.
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/result.hpp"
#include "ledger/report.hpp"
#include "records/completeness.hpp"
#include "view/anon.hpp"

namespace korvelin::store {
class Connection;
}

namespace korvelin::view::completeness {

// The book's first operation date (today for an empty book) and those of the operations
// from it through today, classified together, that stand without a second side: all the
// page reads of them.
struct WholeHistory {
    Day first;
    std::vector<ledger::LedgerOp> unpaired;
};
WholeHistory whole_history(const ledger::Book& book, Day today);

// An own transfer without its second side, other than one with an untracked own
// account (those are summed apart).
bool is_unpaired_own(const ledger::Book& book, const ledger::LedgerOp& op);

// The transfers of one (account, source) while they are gathered.
struct PendingGroup {
    bool bank = false;
    std::optional<std::string> bank_id;
    Decimal in_rub;
    Decimal out_rub;  // positive
    std::vector<const ledger::LedgerOp*> ops;
};
using GroupKey = std::pair<std::string, std::string>;  // (account folder, source)

// The groups in the given order, each with its transfers newest first.
std::vector<records::TransferGroup> group_transfers(const std::vector<std::pair<GroupKey, PendingGroup>>& groups,
                                                   const ledger::Book& book, bool anonymised);

struct CoverageRow {
    std::string account;
    std::string first;  // as stored
    std::string last;
};
// Per account, the first and the last day its statements cover.
Result<std::vector<CoverageRow>> coverage(store::Connection& db);

Result<records::Completeness> build(store::Connection& db, const ledger::Book& book, Day today,
                                    Display display = Display::plain);

}  // namespace korvelin::view::completeness
