/*
 * Turns the stored broker operations into ledger statements, one per broker account.
 * post_operations opens a single transaction around post_all, which links each account to a ledger
 * account, keeps its executed rouble operations, words them through posting_of and replaces the
 * account's earlier statement with one built from its whole history. beyond_kopeck_range applies
 * the same selection to find operations whose amounts would not fit in whole kopecks. money_class
 * and each_executed_money give a coarser sorting that does not depend on currency.
 */
#include "invest/posting.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "base/sha256.hpp"
#include "base/unicode.hpp"
#include "records/edit.hpp"
#include "statement/bank.hpp"
#include "statement/kopecks.hpp"
#include "statement/op_kind.hpp"
#include "statement/operation.hpp"
#include "store/import/save.hpp"
#include "store/invest.hpp"
#include "store/invest_kinds.hpp"
#include "store/query.hpp"
#include "store/registry.hpp"
#include "store/registry_lookup.hpp"
#include "store/sqlite.hpp"
#include "store/undo.hpp"
#include "store/write_lock.hpp"

namespace korvelin::invest::posting {

// Securities transfers count as in and out here, while posting_of gives none for them. Groups
// without a class are named instead of falling under a default, so a compiler warning about
// unhandled values can point out a newly added group.
std::optional<MoneyClass> money_class(std::string_view kind) {
    using store::invest_kinds::OperationGroup;
    switch (store::invest_kinds::operation_group(kind)) {
        case OperationGroup::input:
        case OperationGroup::input_other:
        case OperationGroup::input_securities: return MoneyClass::in;
        case OperationGroup::output:
        case OperationGroup::output_securities: return MoneyClass::out;
        case OperationGroup::coupon: return MoneyClass::coupon;
        case OperationGroup::dividend: return MoneyClass::dividend;
        case OperationGroup::tax: return MoneyClass::tax;
        case OperationGroup::fee: return MoneyClass::fee;
        case OperationGroup::buy:
        case OperationGroup::sell:
        case OperationGroup::trade_other:
        case OperationGroup::repayment:
        case OperationGroup::repayment_full:
        case OperationGroup::repayment_other:
        case OperationGroup::other: break;
    }
    return std::nullopt;
}

// Visits in the order given and filters by state and class only: other currencies and zero
// payments reach the visitor too, unlike the selection for statements.
void each_executed_money(const std::vector<store::InvestOperation>& operations,
                         const std::function<void(const store::InvestOperation&, MoneyClass)>& visit) {
    for (const store::InvestOperation& op : operations) {
        if (op.state != "EXECUTED") continue;
        if (const auto money = money_class(op.kind)) visit(op, *money);
    }
}

// None keeps an operation out of the statement altogether. The two flags tell title_of what
// follows the title: trades show the name and the quantity, while transfers and the broker's fee
// show neither.
std::optional<Posting> posting_of(std::string_view type) {
    using enum store::invest_kinds::OperationGroup;
    switch (store::invest_kinds::operation_group(type)) {
        case input:
        case input_other: return Posting{statement::OpKind::transfer_in, "Пополнение брокерского счета", false};
        case output: return Posting{statement::OpKind::transfer_out, "Вывод средств с брокерского счета", false};
        case buy: return Posting{statement::OpKind::invest_trade, "Покупка", true, true};
        case sell: return Posting{statement::OpKind::invest_trade, "Продажа", true, true};
        case coupon: return Posting{statement::OpKind::coupon, "Купон"};
        case dividend: return Posting{statement::OpKind::dividend, "Дивиденды"};
        case repayment: return Posting{statement::OpKind::invest_trade, "Амортизация"};
        case repayment_full: return Posting{statement::OpKind::invest_trade, "Погашение"};
        case tax: return Posting{statement::OpKind::invest_tax, "Налог брокера:"};
        case fee: return Posting{statement::OpKind::fee, "Комиссия брокера", false};
        case input_securities:
        case output_securities:
        case trade_other:
        case repayment_other:
        case other: break;
    }
    return std::nullopt;
}

namespace {

// What the account's statement is made of: executed money in roubles, not zero.
bool moves_roubles(const store::InvestOperation& op) {
    return op.state == "EXECUTED" && op.currency == "RUB" && !op.payment.is_zero();
}

}  // namespace

// Ids of the operations that cannot be taken, either because the amount itself does not convert or
// because it would push the running total past the largest 64-bit signed number. The total adds
// sizes without sign, so when nothing is returned, partial sums fit whatever the order or the mix
// of signs.
std::vector<std::string> beyond_kopeck_range(const std::vector<store::InvestOperation>& operations) {
    constexpr auto kRange = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t sum = 0;
    std::vector<std::string> beyond;
    for (const store::InvestOperation& op : operations) {
        if (!moves_roubles(op) || !posting_of(op.kind)) continue;
        // Rounded to two places just as post_all rounds the amount it posts, so both judge the
        // same number.
        const Result<std::int64_t> kopecks = statement::to_kopecks(op.payment.round_dp(2));
        if (!kopecks) {
            beyond.push_back(op.id);
            continue;
        }
        // Negated as unsigned, because the smallest signed value has no positive counterpart; it
        // becomes 2^63, which the next test refuses.
        const std::uint64_t size =
            *kopecks < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(*kopecks) : static_cast<std::uint64_t>(*kopecks);
        // Compared by subtraction, since sum + size could wrap. The total never exceeds kRange, so
        // the difference cannot go below zero. A refused operation is not added, and a smaller one
        // after it may still fit.
        if (size > kRange - sum) {
            beyond.push_back(op.id);
            continue;
        }
        sum += size;
    }
    return beyond;
}

namespace {

constexpr std::string_view kBank = statement::bank_id::tinvest;

struct BrokerAccount {
    std::string id;
    std::string name;
};

// Accounts without a single operation are left out, so they are neither linked nor given a
// statement.
Result<std::vector<BrokerAccount>> accounts_with_operations(store::Connection& db) {
    KRV_TRY(auto stmt, db.prepare("SELECT id, name FROM invest_account a WHERE EXISTS "
                                  "(SELECT 1 FROM invest_operation o WHERE o.account = a.id)"));
    std::vector<BrokerAccount> out;
    while (true) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(auto id, stmt.get<std::string>(0));
        KRV_TRY(auto name, stmt.get<std::string>(1));
        out.push_back({std::move(id), std::move(name)});
    }
    return out;
}

// Names by instrument uid, read once for all accounts; post_all prefers them to the name stored
// with the operation.
Result<std::map<std::string, std::string, std::less<>>> instrument_names(store::Connection& db) {
    KRV_TRY(auto stmt, db.prepare("SELECT uid, name FROM invest_instrument"));
    std::map<std::string, std::string, std::less<>> out;
    while (true) {
        KRV_TRY(bool row, stmt.step());
        if (!row) break;
        KRV_TRY(auto uid, stmt.get<std::string>(0));
        KRV_TRY(auto name, stmt.get<std::string>(1));
        out.emplace(std::move(uid), std::move(name));
    }
    return out;
}

// No row and an empty (NULL) column both read as none, so link_account treats either as not linked
// yet.
Result<std::optional<std::string>> first_text(store::Connection& db, std::string_view sql, std::string_view key) {
    KRV_TRY(auto stmt, db.prepare(sql));
    KRV_CHECK(stmt.bind_all(key));
    KRV_TRY(bool row, stmt.step());
    if (!row) return std::optional<std::string>{};
    return stmt.get<std::optional<std::string>>(0);
}

// One try inside the open transaction: what a failed one wrote is undone, so the next
// name starts from the same rows.
Result<store::undo::Applied> try_edit(store::Connection& db, const records::Edit& edit) {
    KRV_CHECK(db.exec("SAVEPOINT broker_link"));
    auto applied = store::undo::apply_within(db, edit);
    // ROLLBACK TO undoes the writes but leaves the savepoint open, so the RELEASE below is needed
    // after a failure as well as a success. The edit's own error is kept in `applied` and returned
    // at the end.
    if (!applied) KRV_CHECK(db.exec("ROLLBACK TO broker_link"));
    KRV_CHECK(db.exec("RELEASE broker_link"));
    return applied;
}

// A ledger account's name holds at most 200 characters; the broker's is cut to leave
// room for what follows it.
constexpr std::size_t kMaxLedgerNameChars = 200;

// Lengths are in characters, not bytes: " (Т-Инвестиции)" takes 15, leaving 185 for the broker's
// name. The second trim removes a space the cut may have left at the end. `after` must stay
// shorter than the limit, or the unsigned subtraction wraps.
std::string named(std::string_view name, std::string_view after) {
    const std::size_t room = kMaxLedgerNameChars - unicode::char_count(after);
    return std::string(unicode::trim(unicode::first_chars(unicode::trim(name), room))) + std::string(after);
}

// The broker allows one name for several accounts, the ledger should not: the first of
// the name, "{name} (Т-Инвестиции)" and "{name} (Т-Инвестиции, {last four of the id})"
// that no ledger account bears is tried first; a name a party holds fails and the next
// is tried. The last is tried whatever happens, so that an account is always linked.
Result<std::string> new_ledger_account(store::Connection& db, const BrokerAccount& account) {
    // The last four characters of the id, found by measuring the bytes of everything before them,
    // so a multi-byte character is not split. "2000123456" gives "3456", and an id of four
    // characters or fewer is used whole.
    const std::size_t id_chars = unicode::char_count(account.id);
    const std::string_view id_tail = std::string_view(account.id).substr(
        unicode::first_chars(account.id, id_chars - std::min<std::size_t>(id_chars, 4)).size());
    const std::string names[] = {
        named(account.name, ""),
        named(account.name, " (Т-Инвестиции)"),
        named(account.name, fmt::format(" (Т-Инвестиции, {})", id_tail)),
    };
    // A placeholder that does not survive the loop, because the last name is tried even when
    // taken.
    Result<store::undo::Applied> applied = fail("");
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::string name(unicode::trim(names[i]));
        KRV_TRY(bool taken, store::query_flag(db, "SELECT EXISTS(SELECT 1 FROM account WHERE name = ?)", name));
        // A name already borne is skipped without an attempt, except the last one.
        if (taken && i + 1 < std::size(names)) continue;
        applied = try_edit(db, records::Edit{records::edit::AddContract{std::string(kBank), account.id, std::nullopt,
                                                                        names[i]}});
        if (applied) break;
    }
    if (!applied) return std::move(applied).take_error();
    if (!applied->folder) return fail("справочник не вернул папку нового счёта");
    return *applied->folder;
}

// Looks for a link in three steps: the folder already stored, then a ledger account that already
// holds this contract, and only then a new one. The result is stored on the broker account, so
// later runs stop at the first step.
Status link_account(store::Connection& db, const BrokerAccount& account) {
    const std::string_view linked_sql = "SELECT folder FROM invest_account WHERE id = ?";
    KRV_TRY(auto folder, first_text(db, linked_sql, account.id));
    if (folder) return {};
    // Read again and written under the write lock: another program linking the same
    // account at once must find this link, not decide from what it read before.
    return store::under_write_lock(db, [&]() -> Status {
        KRV_TRY(auto linked, first_text(db, linked_sql, account.id));
        if (linked) return {};
        KRV_TRY(linked, store::registry::contract_account(db, account.id));
        if (!linked) {
            KRV_TRY(auto made, new_ledger_account(db, account));
            linked = std::move(made);
        }
        return db.execute("UPDATE invest_account SET folder = ? WHERE id = ?", *linked, account.id);
    });
}

// "%H:%M" at the fixed Moscow offset.
std::string moscow_clock(Moment time) {
    // Taking away the whole days leaves the time of day, and seconds are cut, not rounded:
    // 22:30:45 moved by three hours becomes 01:30.
    const auto shifted = time + std::chrono::hours(3);
    const std::chrono::hh_mm_ss clock(std::chrono::floor<std::chrono::minutes>(shifted - std::chrono::floor<std::chrono::days>(shifted)));
    return fmt::format("{:02}:{:02}", clock.hours().count(), clock.minutes().count());
}

// A counted posting for "ОФЗ 26238" and 10 pieces reads "Покупка ОФЗ 26238 × 10"; with an empty
// name it is "Покупка × 10".
std::string title_of(const Posting& posting, std::string_view name, std::int64_t quantity) {
    std::string title(posting.title);
    if (posting.named && !name.empty()) title += fmt::format(" {}", name);
    if (posting.counted) title += fmt::format(" × {}", quantity);
    return title;
}

// The account's statement goes and the new one comes in one transaction: a failure
// leaves the previous statement in place.
Status replace_statement(store::Connection& db, const statement::Statement& statement, std::string_view identity,
                         std::chrono::local_seconds now) {
    return store::under_write_lock(db, [&]() -> Status {
        // Both deletions go by contract and take every earlier statement of the account, so the
        // new one has to carry the full history.
        KRV_CHECK(db.execute("DELETE FROM operation WHERE contract = ?", statement.contract));
        KRV_CHECK(db.execute("DELETE FROM statement WHERE contract = ?", statement.contract));
        // Loaded at this point, after link_account has run, so that it includes an account created
        // earlier in the same transaction.
        KRV_TRY(auto registry, store::registry::load(db));
        KRV_CHECK(store::import::save_statement(db, statement, registry, identity, std::nullopt, now));
        return {};
    });
}

// Every broker account's statement, linked first: post_operations' work inside its
// transaction.
Result<std::uint64_t> post_all(store::Connection& db, Day today, std::chrono::local_seconds now) {
    KRV_TRY(auto accounts, accounts_with_operations(db));
    KRV_TRY(auto names, instrument_names(db));
    std::uint64_t count = 0;
    for (const auto& account : accounts) {
        KRV_CHECK(link_account(db, account));
        KRV_TRY(auto operations, store::invest::load_operations(db, account.id));
        std::erase_if(operations, [](const store::InvestOperation& op) { return !moves_roubles(op); });
        // With no rouble money left the account stays linked, but its statement is neither
        // replaced nor counted.
        if (operations.empty()) continue;

        statement::Statement statement;
        statement.bank = std::string(kBank);
        statement.contract = account.id;
        statement.currency = "RUB";
        // The statement covers everything from the first operation, so it opens at zero and closes
        // at the sum of its lines.
        statement.opening = Decimal{};
        statement.period_from = operations.front().day;
        // Takes the earliest day without relying on the order the operations were loaded in; those
        // that post as nothing still widen the period.
        for (const auto& op : operations) statement.period_from = std::min(statement.period_from, op.day);
        statement.period_to = today;
        statement.created = today;
        Decimal closing;
        // A statement without posted lines hashes its account, so two such accounts
        // never share one file identity.
        std::string lines;
        for (const auto& op : operations) {
            auto posting = posting_of(op.kind);
            // Such an operation adds nothing to the lines, the closing balance or the hashed text.
            if (!posting) continue;
            std::string_view name = op.name;
            if (op.instrument)
                if (auto found = names.find(*op.instrument); found != names.end()) name = found->second;
            auto posted = statement::new_operation(op.day, op.payment.round_dp(2),
                                                 title_of(*posting, name, op.quantity));
            posted.book_date = op.day;
            posted.time = moscow_clock(op.time);
            posted.doc_id = op.id;
            posted.kind = posting->kind;
            // Adds the rounded amounts, so the closing balance agrees with the lines shown. An
            // overflow ends the whole run with an error, not just this account.
            auto sum = closing.add(posted.amount);
            if (!sum) return std::move(sum).take_error();
            closing = *sum;
            // The file identity rests on id, unrounded payment and kind, in order. Renaming an
            // instrument changes the titles but not the identity; a changed payment does change
            // it.
            lines += fmt::format("{}|{}|{}\n", op.id, op.payment.to_string(),
                                 statement::op_kind_text(posting->kind));
            statement.operations.push_back(std::move(posted));
        }
        if (statement.operations.empty()) lines = account.id + "\n";
        statement.closing = closing;
        KRV_CHECK(replace_statement(db, statement, "t-invest:" + sha256::hex_of(lines), now));
        ++count;
    }
    return count;
}

}  // namespace

// Returns how many statements were written. An error in one account gives up the links and
// statements of all of them.
Result<std::uint64_t> post_operations(store::Connection& db, Day today, std::chrono::local_seconds now) {
    // Every account's link and statement in one transaction: one commit, one flush of
    // the disk, however many accounts.
    return store::under_write_lock(db, [&] { return post_all(db, today, now); });
}

}  // namespace korvelin::invest::posting
