#include "ledger/balance.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "base/memory.hpp"
#include "notation/day.hpp"
#include "ledger/book.hpp"
#include "statement/op_kind.hpp"
#include "store/query.hpp"
#include "store/sqlite.hpp"

namespace korvelin::ledger::balance {
namespace {

Decimal zero() { return Decimal::from_kopecks(0); }

// Deposit sweeps move money inside one account: no sum counts them. The texts are the
// table's own, never outside input, so they may stand in the SQL.
const std::string& sweep_clause() {
    using statement::OpKind;
    static const std::string clause = "COALESCE(kind, '') NOT IN ('" +
                                      std::string(statement::op_kind_text(OpKind::sweep_to_deposit)) + "', '" +
                                      std::string(statement::op_kind_text(OpKind::sweep_from_deposit)) + "')";
    return clause;
}

// The single number of kopecks of a sum query that ends with the sweep clause.
template <class... Args>
Result<std::int64_t> kopecks_query(store::Connection& db, std::string_view head, const Args&... args) {
    const std::string sql = std::string(head) + sweep_clause();
    KRV_TRY(auto rows, store::query_rows<std::int64_t>(db, sql, args...));
    if (rows.empty()) return fail(store::db_error("запрос не вернул строки"));
    return std::get<0>(rows.front());
}

template <class... Args>
Result<Decimal> sum_query(store::Connection& db, std::string_view head, const Args&... args) {
    KRV_TRY(const std::int64_t kopecks, kopecks_query(db, head, args...));
    return Decimal::from_kopecks(kopecks);
}

// From the hand-entered balances (not empty): the latest one on or before the day
// moved forward, else the earliest one moved back. `sum(after, through)` sums the
// account's operations by their own day.
template <class AccountSum>
Result<Decimal> from_snapshots(const std::vector<Snapshot>& snapshots, Day day, AccountSum&& sum) {
    for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
        if (it->day > day) continue;
        KRV_TRY(Decimal moved, sum(it->day, day));
        return it->amount.add(moved);
    }
    const Snapshot& earliest = snapshots.front();
    KRV_TRY(Decimal moved, sum(day, earliest.day));
    return earliest.amount.sub(moved);
}

// One contract's part of the statement balance: a value, zero for a contract opened
// or closed with nothing, or unknown. `sum(after, through)` sums the contract's
// operations by booking day.
template <class ContractSum>
Result<Balance> contract_balance(const ContractSpans& indexed, Day day, ContractSum&& sum) {
    if (!indexed.spans) return fail(indexed.spans.error());
    const std::vector<StatementSpan>& spans = *indexed.spans;
    if (spans.empty()) return Balance{};
    // A statement nested inside a longer one ends earlier than the one that reaches
    // furthest: that one decides where the statements end.
    const StatementSpan& last = spans[indexed.reach];
    if (const StatementSpan* opened = opening_base(indexed, day)) {
        if (day <= last.covered_to) {
            const StatementSpan& base = *opened;
            KRV_TRY(Decimal moved, sum(day::add_days(base.period_from, -1), day));
            KRV_TRY(Decimal value, Decimal::from_kopecks(*base.opening).add(moved));
            return Balance{value};
        }
        if (last.closing && *last.closing == 0) return Balance{zero()};
        return Balance{};
    }
    const StatementSpan& first = spans.front();
    if (day < first.period_from && first.opening && *first.opening == 0) return Balance{zero()};
    return Balance{};
}

// Every contract must give a value; the first unknown one makes the total unknown.
template <class Contracts, class ContractPart, class Correction>
Result<Balance> over_contracts(const Contracts& contracts, ContractPart&& part, Correction&& correction) {
    if (contracts.empty()) return Balance{};
    Decimal total = zero();
    for (const auto& contract : contracts) {
        KRV_TRY(Balance value, part(contract));
        if (!value) return Balance{};
        KRV_TRY(total, total.add(*value));
    }
    KRV_TRY(Decimal corrected, correction());
    KRV_TRY(total, total.add(corrected));
    return Balance{total};
}

Result<Decimal> kopecks_decimal(__int128 kopecks) {
    if (kopecks > std::numeric_limits<std::int64_t>::max() || kopecks < std::numeric_limits<std::int64_t>::min())
        return fail(store::db_error("integer overflow"));
    return Decimal::from_kopecks(static_cast<std::int64_t>(kopecks));
}

__int128 sum_through(const DaySums& sums, const std::string& through) {
    const DayTable& table = *sums.table;
    const auto end = std::upper_bound(table.days.begin(), table.days.end(), through);
    return table.prefix[static_cast<std::size_t>(end - table.days.begin())];
}

// `before`: what the days before the first row sum to, where the rows are those after a day.
DaySums day_sums(std::vector<std::pair<std::string, std::int64_t>> rows, __int128 before = 0) {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto sums = std::make_shared<DayTable>();
    sums->days.reserve(rows.size());
    sums->prefix.reserve(rows.size() + 1);
    sums->prefix.push_back(before);
    for (auto& [day, amount] : rows) {
        sums->days.push_back(std::move(day));
        sums->prefix.push_back(sums->prefix.back() + amount);
    }
    return DaySums{std::move(sums)};
}

Result<std::vector<std::string>> contracts_of(store::Connection& db, std::string_view account) {
    // In the order of their first statement's import, as a pass over the table met them:
    // the first contract that fails or is unknown decides a balance.
    KRV_TRY(auto rows, store::query_rows<std::string>(
                           db, "SELECT contract FROM statement WHERE account = ? GROUP BY contract ORDER BY MIN(id)",
                           account));
    std::vector<std::string> contracts;
    contracts.reserve(rows.size());
    for (auto& row : rows) contracts.push_back(std::move(std::get<0>(row)));
    return contracts;
}

using SpanRow = std::tuple<std::string, std::string, std::optional<std::int64_t>, std::optional<std::int64_t>>;

// Statements of one first day in the order of their import: of equals the later decides.
Result<std::vector<SpanRow>> span_rows(store::Connection& db, std::string_view contract) {
    return store::query_rows<std::string, std::string, std::optional<std::int64_t>, std::optional<std::int64_t>>(
        db, "SELECT period_from, covered_to, opening, closing FROM statement WHERE contract = ? ORDER BY period_from, id",
        contract);
}

Result<std::vector<StatementSpan>> parse_spans(const std::vector<SpanRow>& rows) {
    std::vector<StatementSpan> spans;
    spans.reserve(rows.size());
    for (const auto& [from, to, opening, closing] : rows) {
        KRV_TRY(Day first, notation::parse_day(from));
        KRV_TRY(Day last, notation::parse_day(to));
        spans.push_back(StatementSpan{opening, first, last, closing});
    }
    return spans;
}

// (day text, kopecks) rows of one query whose columns are a day and an amount.
template <class... Args>
Result<std::vector<std::pair<std::string, std::int64_t>>> day_amounts(store::Connection& db, const std::string& sql,
                                                                      const Args&... args) {
    return store::query_all(
        db, sql,
        [](const store::Statement& row) -> Result<std::pair<std::string, std::int64_t>> {
            KRV_TRY(auto day, row.get<std::string>(0));
            KRV_TRY(auto amount, row.get<std::int64_t>(1));
            return std::pair{std::move(day), amount};
        },
        args...);
}

const std::string& made_sql() {
    static const std::string sql = "SELECT date, amount FROM operation WHERE account = ? AND " + sweep_clause();
    return sql;
}

// Sums of (day, kopecks) pairs. Days of equal text share one entry: a sum through any
// day takes all of them or none. Rows gathered in book order come by book day already:
// only those out of order are sorted.
DaySums collapsed_sums(std::vector<std::pair<Day, std::int64_t>> rows) {
    const auto by_day = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(rows.begin(), rows.end(), by_day)) std::sort(rows.begin(), rows.end(), by_day);
    auto sums = std::make_shared<DayTable>();
    sums->prefix.push_back(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && rows[i].first == rows[i - 1].first) {
            sums->prefix.back() += rows[i].second;
            continue;
        }
        sums->days.push_back(notation::day_text(rows[i].first));
        sums->prefix.push_back(sums->prefix.back() + rows[i].second);
    }
    return DaySums{std::move(sums)};
}

// The sums of a key the book has no operation of are empty, as its query would be.
DaySums sums_of(const std::map<std::string, DaySums, std::less<>>& sums, std::string_view key) {
    const auto found = sums.find(key);
    if (found != sums.end()) return found->second;
    return DaySums{};
}

std::shared_ptr<const BookSums> build_book_sums(const Book& book) {
    using Rows = std::vector<std::pair<Day, std::int64_t>>;
    struct AccountRows {
        std::size_t count = 0;
        Rows made;
        Rows booked;
    };
    struct ContractRows {
        std::size_t count = 0;
        Rows booked;
    };
    std::map<std::string, AccountRows, std::less<>> accounts;
    std::map<std::string, ContractRows, std::less<>> contracts;
    // The book lists each account's operations together: the last one found serves
    // the next operation mostly.
    std::pair<const std::string, AccountRows>* account = nullptr;
    std::pair<const std::string, ContractRows>* contract = nullptr;
    const auto rows_of = [&](const LedgerOp& op) {
        if (!account || account->first != op.account.view())
            account = &*accounts.try_emplace(std::string(op.account.view())).first;
        if (!contract || contract->first != op.contract.view())
            contract = &*contracts.try_emplace(std::string(op.contract.view())).first;
    };
    const auto summed = [](const LedgerOp& op) {
        return op.kind != statement::OpKind::sweep_to_deposit && op.kind != statement::OpKind::sweep_from_deposit;
    };
    // Each list is counted first and written into room of its own size, readied at once:
    // none grows and copies itself on the way.
    for (const LedgerOp& op : book.ops) {
        if (!summed(op)) continue;
        rows_of(op);
        ++account->second.count;
        ++contract->second.count;
    }
    const auto make_room = [](Rows& rows, std::size_t count) {
        rows.reserve(count);
        memory::ready_for_writing(rows.data(), count * sizeof(Rows::value_type));
    };
    for (auto& [folder, rows] : accounts) {
        make_room(rows.made, rows.count);
        make_room(rows.booked, rows.count);
    }
    for (auto& [name, rows] : contracts) make_room(rows.booked, rows.count);
    for (const LedgerOp& op : book.ops) {
        if (!summed(op)) continue;
        const auto kopecks = op.amount.scale() == 2 ? op.amount.mantissa_i64() : std::nullopt;
        if (!kopecks) return nullptr;
        rows_of(op);
        account->second.made.emplace_back(op.date, *kopecks);
        account->second.booked.emplace_back(op.book_date, *kopecks);
        contract->second.booked.emplace_back(op.book_date, *kopecks);
    }
    auto sums = std::make_shared<BookSums>();
    for (auto& [folder, rows] : accounts) {
        sums->made.emplace(folder, collapsed_sums(std::move(rows.made)));
        sums->booked.emplace(folder, collapsed_sums(std::move(rows.booked)));
    }
    for (auto& [name, rows] : contracts) sums->contract_booked.emplace(name, collapsed_sums(std::move(rows.booked)));
    return sums;
}

struct KeptContracts {
    std::vector<std::string> contracts;
};

// The account's contracts, read once per book when given.
Result<std::vector<std::string>> account_contracts(store::Connection& db, const Book* book, std::string_view account) {
    if (!book) return contracts_of(db, account);
    KRV_TRY(const auto kept, book->memo.read_once<KeptContracts>(account, [&]() -> Result<KeptContracts> {
        KRV_TRY(auto contracts, contracts_of(db, account));
        return KeptContracts{std::move(contracts)};
    }));
    return kept->contracts;
}

// The contract's spans, read once per book when given.
Result<std::shared_ptr<const ContractSpans>> read_spans(store::Connection& db, const Book* book,
                                                        std::string_view contract) {
    const auto read = [&]() -> Result<ContractSpans> {
        KRV_TRY(auto rows, span_rows(db, contract));
        return index_spans(parse_spans(rows));
    };
    if (book) return book->memo.read_once<ContractSpans>(contract, read);
    KRV_TRY(ContractSpans spans, read());
    return std::make_shared<const ContractSpans>(std::move(spans));
}

// The statement history, the operations summed from `sums` when given, else read; the
// statements read once per book when `book` is given.
Result<History> statement_history(store::Connection& db, std::string_view account, const Book* book,
                                  const BookSums* sums) {
    History history;
    history.account = std::string(account);
    const std::string& sweeps = sweep_clause();
    KRV_TRY(auto contracts, account_contracts(db, book, account));
    for (std::string& contract : contracts) {
        ContractHistory part;
        KRV_TRY(part.spans, read_spans(db, book, contract));
        if (sums) {
            part.booked = sums_of(sums->contract_booked, contract);
        } else {
            KRV_TRY(auto booked,
                    day_amounts(db, "SELECT book_date, amount FROM operation WHERE contract = ? AND " + sweeps, contract));
            part.booked = day_sums(std::move(booked));
        }
        part.contract = std::move(contract);
        history.contracts.push_back(std::move(part));
    }
    if (history.contracts.empty()) return history;
    if (sums) {
        history.made = sums_of(sums->made, account);
        history.booked = sums_of(sums->booked, account);
        return history;
    }
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string, std::int64_t>(
                           db, "SELECT date, book_date, amount FROM operation WHERE account = ? AND " + sweeps,
                           account)));
    std::vector<std::pair<std::string, std::int64_t>> made;
    std::vector<std::pair<std::string, std::int64_t>> booked;
    made.reserve(rows.size());
    booked.reserve(rows.size());
    for (auto& [date, book_date, amount] : rows) {
        made.emplace_back(std::move(date), amount);
        booked.emplace_back(std::move(book_date), amount);
    }
    history.made = day_sums(std::move(made));
    history.booked = day_sums(std::move(booked));
    return history;
}

}  // namespace

std::shared_ptr<const DayTable> no_days() {
    static const std::shared_ptr<const DayTable> none = std::make_shared<const DayTable>(DayTable{{}, {0}});
    return none;
}

// As the sum queries compare: day texts after `after` and not after `through`.
Result<Decimal> sum_between(const DaySums& sums, Day after, Day through) {
    const std::string from = notation::day_text(after);
    const std::string to = notation::day_text(through);
    if (to <= from) return zero();
    return kopecks_decimal(sum_through(sums, to) - sum_through(sums, from));
}

Result<DaySums> made_sums(store::Connection& db, std::string_view account) {
    KRV_TRY(auto made, day_amounts(db, made_sql(), account));
    return day_sums(std::move(made));
}

Result<DaySums> made_sums(store::Connection& db, std::string_view account, Day after, Day through) {
    KRV_TRY(auto made, day_amounts(db, made_sql() + " AND date > ? AND date <= ?", account, notation::day_text(after),
                                   notation::day_text(through)));
    return day_sums(std::move(made));
}

Result<Balance> balance_at(store::Connection& db, std::string_view account, Day day) {
    KRV_TRY(auto snapshots, snapshots::load(db, account));
    if (snapshots.empty()) return statement_balance(db, account, day);
    KRV_TRY(Decimal value, from_snapshots(snapshots, day, [&](Day after, Day through) {
                return account_sum(db, account, after, through);
            }));
    return Balance{value};
}

Result<Balance> statement_balance(store::Connection& db, std::string_view account, Day day) {
    KRV_TRY(auto contracts, contracts_of(db, account));
    return over_contracts(
        contracts,
        [&](const std::string& contract) -> Result<Balance> {
            KRV_TRY(auto spans, contract_spans(db, contract));
            return contract_balance(index_spans(std::move(spans)), day, [&](Day after, Day through) {
                return contract_sum(db, contract, after, through);
            });
        },
        [&] { return book_date_correction(db, account, day); });
}

Result<Decimal> contract_sum(store::Connection& db, std::string_view contract, Day after, Day through) {
    return sum_query(db, "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE contract = ? AND book_date > ? AND book_date <= ? AND ",
                     contract, notation::day_text(after), notation::day_text(through));
}

Result<Decimal> account_sum(store::Connection& db, std::string_view account, Day after, Day through) {
    return sum_query(db, "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE account = ? AND date > ? AND date <= ? AND ",
                     account, notation::day_text(after), notation::day_text(through));
}

// Made by the day but booked after it, less booked by the day but made after it. Each
// side reads by its index only the rows on one side of the day, the other day's test
// kept off the index with "+": after the day when it lies in the later half of the
// account's days, up to it when in the earlier, so neither a recent day nor the first
// one reads the account's whole history.
Result<Decimal> book_date_correction(store::Connection& db, std::string_view account, Day day) {
    const std::string text = notation::day_text(day);
    KRV_TRY(auto first, (store::query_rows<std::optional<std::string>>(
                            db, "SELECT MIN(date) FROM operation WHERE account = ?", account)));
    KRV_TRY(auto last, (store::query_rows<std::optional<std::string>>(
                           db, "SELECT MAX(date) FROM operation WHERE account = ?", account)));
    const std::optional<std::string>& first_text = std::get<0>(first.at(0));
    const std::optional<std::string>& last_text = std::get<0>(last.at(0));
    if (!first_text || !last_text) return zero();
    bool early = text < *first_text;
    if (!early && text <= *last_text) {
        const auto from = notation::parse_day(*first_text);
        const auto to = notation::parse_day(*last_text);
        early = from && to && day::days_between(*from, day) < day::days_between(day, *to);
    }
    const char* made_by =
        early ? "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE account = ?1 AND date <= ?2 AND +book_date > ?2 AND "
              : "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE account = ?1 AND book_date > ?2 AND +date <= ?2 AND ";
    const char* booked_by =
        early ? "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE account = ?1 AND book_date <= ?2 AND +date > ?2 AND "
              : "SELECT COALESCE(SUM(amount), 0) FROM operation WHERE account = ?1 AND date > ?2 AND +book_date <= ?2 AND ";
    KRV_TRY(const std::int64_t booked_later, kopecks_query(db, made_by, account, text));
    KRV_TRY(const std::int64_t made_later, kopecks_query(db, booked_by, account, text));
    std::int64_t correction = 0;
    if (__builtin_sub_overflow(booked_later, made_later, &correction)) return fail(store::db_error("integer overflow"));
    return Decimal::from_kopecks(correction);
}

std::vector<const StatementSpan*> opening_candidates(const std::vector<StatementSpan>& spans, Day day) {
    const Day next = day::add_days(day, 1);
    std::vector<const StatementSpan*> out;
    for (const StatementSpan& s : spans) {
        if (s.opening && s.period_from <= next) out.push_back(&s);
    }
    return out;
}

ContractSpans index_spans(Result<std::vector<StatementSpan>> spans) {
    ContractSpans indexed;
    if (spans) {
        const std::vector<StatementSpan>& read = *spans;
        for (std::size_t i = 0; i < read.size(); ++i) {
            if (read[i].covered_to >= read[indexed.reach].covered_to) indexed.reach = i;
            if (read[i].opening) indexed.openings.emplace_back(read[i].period_from, i);
        }
        std::sort(indexed.openings.begin(), indexed.openings.end());
        for (std::size_t i = 1; i < indexed.openings.size(); ++i)
            indexed.openings[i].second = std::max(indexed.openings[i].second, indexed.openings[i - 1].second);
    }
    indexed.spans = std::move(spans);
    return indexed;
}

const StatementSpan* opening_base(const ContractSpans& indexed, Day day) {
    if (!indexed.spans) return nullptr;
    const auto up_to = std::upper_bound(indexed.openings.begin(), indexed.openings.end(), day::add_days(day, 1),
                                        [](Day next, const auto& opening) { return next < opening.first; });
    if (up_to == indexed.openings.begin()) return nullptr;
    return &(*indexed.spans)[std::prev(up_to)->second];
}

Result<std::vector<StatementSpan>> contract_spans(store::Connection& db, std::string_view contract) {
    KRV_TRY(auto rows, span_rows(db, contract));
    return parse_spans(rows);
}

namespace {

// The history, the operations summed from `sums` when given, else read; the statements
// and balances read once per book when `book` is given.
Result<History> history_of(store::Connection& db, std::string_view account, const Book* book,
                           const BookSums* sums) {
    History history;
    history.account = std::string(account);
    if (book) {
        KRV_TRY(history.snapshots, snapshots::load(db, *book, account));
    } else {
        KRV_TRY(history.snapshots, snapshots::load(db, account));
    }
    if (history.snapshots.empty()) return statement_history(db, account, book, sums);
    if (sums) {
        history.made = sums_of(sums->made, account);
    } else {
        KRV_TRY(history.made, made_sums(db, account));
    }
    return history;
}

}  // namespace

Result<History> load_history(store::Connection& db, std::string_view account) {
    return history_of(db, account, nullptr, nullptr);
}

Result<History> load_statement_history(store::Connection& db, std::string_view account) {
    return statement_history(db, account, nullptr, nullptr);
}

// Each sum a day of [from, to] asks runs between two days no earlier than a lower day
// and no later than an upper one: the rows between those two answer it as all of them
// would. Only the book-date correction sums from the start; it is read for `from` and
// carried from there.
Result<History> load_history(store::Connection& db, std::string_view account, Day from, Day to) {
    if (to < from) return load_history(db, account);
    KRV_TRY(auto balances, snapshots::load(db, account, from, to));
    return load_history(db, account, std::move(balances), from, to);
}

Result<History> load_history(store::Connection& db, std::string_view account, std::vector<Snapshot> balances,
                             Day from, Day to) {
    if (to < from) return load_history(db, account);
    History history;
    history.account = std::string(account);
    const std::string& sweeps = sweep_clause();
    history.snapshots = std::move(balances);
    if (!history.snapshots.empty()) {
        // A day sums from the latest balance on or before it, or back from the earliest.
        Day lower = from;
        for (const Snapshot& s : history.snapshots)
            if (s.day <= from) lower = s.day;
        const Day upper = std::max(to, history.snapshots.front().day);
        KRV_TRY(history.made, made_sums(db, account, lower, upper));
        return history;
    }
    KRV_TRY(auto contracts, contracts_of(db, account));
    for (std::string& contract : contracts) {
        ContractHistory part;
        KRV_TRY(part.spans, read_spans(db, nullptr, contract));
        // The statement a day opens from starts no earlier for a later day.
        const StatementSpan* base = opening_base(*part.spans, from);
        const Day lower = base ? std::min(from, day::add_days(base->period_from, -1)) : from;
        KRV_TRY(auto booked, day_amounts(db,
                                         "SELECT book_date, amount FROM operation WHERE contract = ? AND book_date > ? "
                                         "AND book_date <= ? AND " + sweeps,
                                         contract, notation::day_text(lower), notation::day_text(to)));
        part.booked = day_sums(std::move(booked));
        part.contract = std::move(contract);
        history.contracts.push_back(std::move(part));
    }
    if (history.contracts.empty()) return history;
    KRV_TRY(const Decimal correction, book_date_correction(db, account, from));
    const auto before = correction.mantissa_i64();
    if (correction.scale() != 2 || !before) return fail(store::db_error("integer overflow"));
    // The account's rows made or booked within the range, in one pass.
    const std::string after = notation::day_text(from);
    const std::string through = notation::day_text(to);
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string, std::int64_t>(
                           db,
                           "SELECT date, book_date, amount FROM operation WHERE account = ?1 AND "
                           "((date > ?2 AND date <= ?3) OR (book_date > ?2 AND book_date <= ?3)) AND " + sweeps,
                           account, after, through)));
    std::vector<std::pair<std::string, std::int64_t>> made;
    std::vector<std::pair<std::string, std::int64_t>> booked;
    const auto within = [&](const std::string& day) { return after < day && day <= through; };
    for (auto& [date, book_date, amount] : rows) {
        if (within(date)) made.emplace_back(std::move(date), amount);
        if (within(book_date)) booked.emplace_back(std::move(book_date), amount);
    }
    history.made = day_sums(std::move(made), *before);
    history.booked = day_sums(std::move(booked));
    return history;
}

std::shared_ptr<const BookSums> book_sums(const Book& book) {
    return book.memo.sums([&] { return build_book_sums(book); });
}

Result<History> load_history(store::Connection& db, const Book& book, std::string_view account) {
    return history_of(db, account, &book, book_sums(book).get());
}

Result<History> load_statement_history(store::Connection& db, const Book& book, std::string_view account) {
    return statement_history(db, account, &book, book_sums(book).get());
}

Result<DaySums> made_sums(store::Connection& db, const Book& book, std::string_view account) {
    const auto sums = book_sums(book);
    if (!sums) return made_sums(db, account);
    return sums_of(sums->made, account);
}

Result<Balance> history_at(const History& history, Day day) {
    if (!history.snapshots.empty()) {
        KRV_TRY(Decimal value, from_snapshots(history.snapshots, day, [&](Day after, Day through) {
                    return sum_between(history.made, after, through);
                }));
        return Balance{value};
    }
    return statement_history_at(history, day);
}

Result<Balance> statement_history_at(const History& history, Day day) {
    return over_contracts(
        history.contracts,
        [&](const ContractHistory& contract) -> Result<Balance> {
            if (!contract.spans) return Result<Balance>(Balance{});
            return contract_balance(*contract.spans, day, [&](Day after, Day through) {
                return sum_between(contract.booked, after, through);
            });
        },
        [&] {
            const std::string through = notation::day_text(day);
            return kopecks_decimal(sum_through(history.made, through) - sum_through(history.booked, through));
        });
}

}  // namespace korvelin::ledger::balance
