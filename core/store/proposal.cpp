/*
 * Lists proposals and moves them between the statuses 'new', 'applied' and 'rejected', changing
 * the category tables on the way. A row's nullable columns become a ProposalTarget once, and that
 * variant then decides whether category_rule or op_category is touched. Applying and undoing are a
 * pair: prior_state has to run before apply, because afterwards the rule exists and the former
 * category is overwritten. What it records comes back as the arguments of unapply.
 */
#include "store/proposal.hpp"

#include <tuple>

#include "store/category.hpp"
#include "store/query.hpp"

namespace korvelin::store::proposal {
namespace {

using Row = std::tuple<std::optional<std::string>, std::optional<std::string>, std::optional<std::string>>;

// The shape is decided by the pattern alone; an operation needs both halves.
std::optional<ProposalTarget> target_of(std::optional<std::string> pattern, std::optional<std::string> account,
                                        std::optional<std::string> fp) {
    // A pattern wins even when the account and fingerprint are filled in too; those are then
    // ignored.
    if (pattern) return ProposalTarget(std::move(*pattern));
    if (!account || !fp) return std::nullopt;
    return ProposalTarget(OperationTarget{std::move(*account), std::move(*fp)});
}

Result<bool> rule_exists(Connection& db, std::int64_t category, const std::string& pattern) {
    return query_flag(db, "SELECT EXISTS(SELECT 1 FROM category_rule WHERE category = ? AND pattern = ?)", category,
                      pattern);
}

// An id that matches no row still succeeds, so callers fetch the proposal in the expected status
// first.
Status set_status(Connection& db, std::int64_t id, std::string_view status) {
    return db.execute("UPDATE proposal SET status = ? WHERE id = ?", status, id);
}

}  // namespace

Result<std::vector<Proposal>> list_new(Connection& db) {
    KRV_TRY(auto rows,
            (query_rows<std::int64_t, std::string, std::int64_t, std::optional<std::string>, std::optional<std::string>,
                        std::optional<std::string>, std::string>(
                db,
                // The rows come from an outside tool: one whose texts hold another storage
                // class is left out like any other damaged row, so the rest still shows.
                "SELECT id, created, category, pattern, account, fp, note FROM proposal "
                "WHERE status = 'new' AND typeof(created) = 'text' AND typeof(note) = 'text' "
                "AND typeof(category) = 'integer' AND typeof(pattern) IN ('text', 'null') "
                "AND typeof(account) IN ('text', 'null') AND typeof(fp) IN ('text', 'null') ORDER BY id")));
    std::vector<Proposal> out;
    for (auto& [id, created, category, pattern, account, fp, note] : rows) {
        auto target = target_of(std::move(pattern), std::move(account), std::move(fp));
        // An operation with only one of its halves passes the type checks of the query and is
        // dropped here, which is why count_new can exceed the length of this list.
        if (!target) continue;
        out.push_back(Proposal{id, std::move(created), category, std::move(*target), std::move(note)});
    }
    return out;
}

Result<std::int64_t> count_new(Connection& db) {
    KRV_TRY(auto rows, query_rows<std::int64_t>(db, "SELECT COUNT(*) FROM proposal WHERE status = 'new'"));
    // COUNT(*) gives one row even for an empty table, so there is a front to read.
    return std::get<0>(rows.front());
}

Result<std::int64_t> pending_count(Connection& db) {
    // Asked first because preparing a SELECT on a table that does not exist is an error in SQLite,
    // not a zero.
    KRV_TRY(bool table, query_flag(db, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE name = 'proposal')"));
    if (!table) return std::int64_t{0};
    return count_new(db);
}

Result<Proposal> fetch(Connection& db, std::int64_t id, Stage stage) {
    const std::string_view wanted = stage == Stage::pending ? "new" : "applied";
    KRV_TRY(auto rows, (query_rows<std::int64_t, std::optional<std::string>, std::optional<std::string>,
                                   std::optional<std::string>>(
                           db, "SELECT category, pattern, account, fp FROM proposal WHERE id = ? AND status = ?", id,
                           wanted)));
    // An unknown id and a proposal in another status both end here, so the message depends on the
    // stage alone.
    if (rows.empty()) {
        if (stage == Stage::pending) return fail("предложения нет — его уже применили или отклонили");
        return fail("предложение не применено — отменять нечего");
    }
    auto& [category, pattern, account, fp] = rows.front();
    auto target = target_of(std::move(pattern), std::move(account), std::move(fp));
    if (!target) return fail("предложение повреждено");
    return Proposal{id, {}, category, std::move(*target), {}};
}

Result<std::optional<records::Edit>> prior_state(Connection& db, std::int64_t id) {
    auto found = fetch(db, id, Stage::pending);
    // Every failure of fetch becomes none, a damaged row included; apply makes the same fetch and
    // returns the failure itself.
    if (!found) return std::optional<records::Edit>();
    const Proposal& p = *found;
    records::edit::UnapplyProposal undo{id, false, std::nullopt};
    if (const auto* pattern = std::get_if<std::string>(&p.target)) {
        KRV_TRY(bool exists, rule_exists(db, p.category, *pattern));
        // A rule that was there before the proposal has to survive the undo, so removal is asked
        // for only when applying will add it.
        undo.remove_rule = !exists;
    } else {
        const auto& op = std::get<OperationTarget>(p.target);
        KRV_TRY(auto rows, query_rows<std::int64_t>(db, "SELECT category FROM op_category WHERE account = ? AND fp = ?",
                                                    op.account, op.fp));
        // Left empty when the operation has no hand-picked category, which tells unapply to delete
        // the row instead of restoring a value.
        if (!rows.empty()) undo.previous = std::get<0>(rows.front());
    }
    return std::optional<records::Edit>(records::Edit{undo});
}

Status apply(Connection& db, std::int64_t id) {
    KRV_TRY(Proposal p, fetch(db, id, Stage::pending));
    if (const auto* pattern = std::get_if<std::string>(&p.target)) {
        KRV_TRY(bool exists, rule_exists(db, p.category, *pattern));
        // An identical rule is not added twice, yet the proposal still becomes applied;
        // prior_state made the same test, so its undo leaves that rule alone.
        if (!exists) KRV_CHECK(category::add_rule(db, p.category, *pattern));
    } else {
        // Written whether or not an operation with that fingerprint is stored yet.
        const auto& op = std::get<OperationTarget>(p.target);
        KRV_CHECK(category::upsert_manual(db, op.account, op.fp, p.category));
    }
    return set_status(db, id, "applied");
}

Status reject(Connection& db, std::int64_t id) {
    // Only a pending proposal can be rejected: one already applied would otherwise lose its way
    // back while its change stayed in force.
    KRV_CHECK(fetch(db, id, Stage::pending));
    return set_status(db, id, "rejected");
}

Status unapply(Connection& db, std::int64_t id, bool remove_rule, std::optional<std::int64_t> previous) {
    KRV_TRY(Proposal p, fetch(db, id, Stage::applied));
    if (const auto* pattern = std::get_if<std::string>(&p.target)) {
        // The newest such rule, or nothing when the user has deleted it since.
        if (remove_rule)
            KRV_CHECK(db.execute("DELETE FROM category_rule WHERE id = "
                                 "(SELECT MAX(id) FROM category_rule WHERE category = ? AND pattern = ?)",
                                 p.category, *pattern));
    } else {
        const auto& op = std::get<OperationTarget>(p.target);
        if (previous) {
            if (Status put = category::upsert_manual(db, op.account, op.fp, *previous); !put) {
                // The former category may have been deleted since the proposal was applied, and
                // the foreign key then refuses it. That case gets its own message; other failures
                // go up as they are. Either way the status is not moved.
                if (fault_of(put.failure()) == Fault::foreign_key)
                    return fail("прежней категории операции уже нет");
                return put;
            }
        } else {
            KRV_CHECK(db.execute("DELETE FROM op_category WHERE account = ? AND fp = ?", op.account, op.fp));
        }
    }
    // Reached only after the change is undone, so list_new shows the proposal again and it can be
    // applied once more.
    return set_status(db, id, "new");
}

}  // namespace korvelin::store::proposal
