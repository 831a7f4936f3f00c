/*
 * Settles statement levels against closings already in the database, by one lookup and one sum:
 * base closing plus the net of the operations must equal the printed closing. settle_level changes
 * only the statement in memory, and join_closings runs it over a whole file. join_waiting runs the
 * same check again on stored rows and writes back those that now join. joins_without_base goes the
 * other way and reports joined rows whose opening the lookup no longer confirms.
 */
#include "import/joined.hpp"

#include <fmt/format.h>

#include "base/day.hpp"
#include "import/stored_statement.hpp"
#include "store/query.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "statement/kopecks.hpp"

namespace korvelin::import {
namespace {

using statement::Level;

// The closing of the newest stored statement of the contract that ends the day before
// `first`, that day whole (the statement made after it); a closing the user typed only
// where `typed` allows it.
Result<std::optional<Decimal>> base_closing(store::Connection& db, const std::string& contract, Day first, bool typed) {
    // For a first day of 1 April the base must end on 31 March exactly; a gap or an overlap finds
    // no base.
    const std::string before = notation::day_text(day::add_days(first, -1));
    // When several statements end on that day, the greatest id decides.
    KRV_TRY(store::Statement query,
            db.prepare("SELECT closing FROM statement WHERE contract = ?1 AND covered_to = ?2 AND closing IS NOT NULL "
                       "AND (?3 OR level <> 'typed') AND created IS NOT NULL AND created > covered_to "
                       "ORDER BY id DESC LIMIT 1"));
    KRV_CHECK(query.bind_all(contract, before, typed));
    KRV_TRY(const bool found, query.step());
    // No base is an ordinary answer, kept apart from an error and from a closing of zero.
    if (!found) return std::optional<Decimal>();
    KRV_TRY(const std::int64_t kopecks, query.get<std::int64_t>(0));
    return std::optional<Decimal>(Decimal::from_kopecks(kopecks));
}

// Adds the amounts with their signs; a failing add ends the sum with its error.
Result<Decimal> net_of(const statement::Statement& st) {
    Decimal net;
    for (const statement::ParsedOperation& op : st.operations) {
        KRV_TRY(net, net.add(op.amount));
    }
    return net;
}

}  // namespace

// Each refusal returns before `st` is changed, so a failed call leaves it as it came.
Status settle_level(statement::Statement& st, store::Connection& db, const bankfiles::ImportChoices& choices) {
    if (st.level == Level::typed) {
        // Typed balances meet the account's balance at the end of the day before, where
        // a statement whose last day is whole gives one (typed too).
        KRV_TRY(const std::optional<Decimal> before, base_closing(db, st.contract, st.period_from, true));
        // Typed figures are the user's own: the refusal repeats none of them.
        if (before && st.opening && *before != *st.opening) return fail("не сходится");
    }
    // A statement with a note is passed over, so a difference once noted is not checked again.
    if (st.printed_closing && (st.level == Level::none || st.level == Level::typed) && !st.note) {
        const Decimal printed = *st.printed_closing;
        // Typed closings are left out here, so this base may differ from the one the typed opening
        // met above.
        KRV_TRY(const std::optional<Decimal> base, base_closing(db, st.contract, st.period_from, false));
        if (base) {
            KRV_TRY(const Decimal net, net_of(st));
            KRV_TRY(const Decimal counted, base->add(net));
            // With a base of 1000.00 and operations of -250.00 the count is 750.00: a printed
            // 750.00 joins, a printed 740.00 is a difference.
            if (counted != printed) {
                std::string message =
                    fmt::format("не сходится: остаток по операциям от закрытия прошлой выписки {}, в файле {}",
                                notation::money_text(counted), notation::money_text(printed));
                if (!choices.accept_unchecked) return fail(std::move(message));
                st.level = Level::none;
                st.opening.reset();
                st.note = std::move(message);
            } else {
                // The rows meeting the printed closing is not enough: a typed opening must also
                // equal this base before it is replaced by it.
                if (st.level == Level::typed && st.opening && *st.opening != *base) return fail("не сходится");
                st.level = Level::joined;
                st.opening = *base;
                st.closing = printed;
            }
        }
    }
    // A statement left unchecked keeps the closing its file printed: the next file joins it.
    if (st.level == Level::none && st.printed_closing) st.closing = st.printed_closing;
    return {};
}

Status join_closings(bankfiles::FileStatements& file, store::Connection& db, const bankfiles::ImportChoices& choices) {
    // The first refusal ends the loop, with the statements before it already settled in memory.
    for (statement::Statement& st : file.statements) KRV_CHECK(settle_level(st, db, choices));
    return {};
}

Result<std::uint64_t> join_waiting(store::Connection& db, const std::string& contract) {
    KRV_TRY(const auto waiting,
            (store::query_rows<std::int64_t>(db,
                                             "SELECT id FROM statement WHERE contract = ? AND level = ? AND "
                                             "closing IS NOT NULL AND note IS NULL ORDER BY period_from, id",
                                             contract, statement::level_name(Level::none))));
    std::uint64_t raised = 0;
    for (const auto& [id] : waiting) {
        KRV_TRY(statement::Statement st, stored_statement(db, id));
        // Accepting unchecked turns a difference into a note on the in-memory copy instead of an
        // error that would end the whole pass.
        const bankfiles::ImportChoices choices{std::nullopt, true};
        KRV_CHECK(settle_level(st, db, choices));
        // Skipping here drops that copy, note included, so the stored row stays unchanged and can
        // be tried again later.
        if (st.level != Level::joined) continue;
        KRV_CHECK(store_level(db, id, st));
        ++raised;
    }
    return raised;
}

Result<std::vector<std::int64_t>> joins_without_base(store::Connection& db, const std::string& contract) {
    KRV_TRY(const auto joined,
            (store::query_rows<std::int64_t, std::string, std::optional<std::int64_t>>(
                db, "SELECT id, period_from, opening FROM statement WHERE contract = ? AND level = ? ORDER BY period_from, id",
                contract, statement::level_name(Level::joined))));
    std::vector<std::int64_t> lost;
    for (const auto& [id, from, opening] : joined) {
        KRV_TRY(const Day first, notation::parse_day(from));
        KRV_TRY(const std::optional<Decimal> base, base_closing(db, contract, first, false));
        // Three cases count as lost: no base, no stored opening, or another figure, such as an
        // opening of 100000 kopecks against a base of 900.00.
        if (!base || !opening || *base != Decimal::from_kopecks(*opening)) lost.push_back(id);
    }
    return lost;
}

}  // namespace korvelin::import
