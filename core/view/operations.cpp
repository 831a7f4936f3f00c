#include "view/operations.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/classified.hpp"
#include "ledger/report.hpp"
#include "ledger/title.hpp"
#include "statement/op_kind.hpp"
#include "view/page_totals.hpp"
#include "view/search_keys.hpp"
#include "view/whole_span.hpp"

namespace korvelin::view::operations {
namespace {

// One operation that passed every filter, with the other leg it is shown with: both as
// stored, which is all the order and the counterpart's columns read; `at` is the
// operation's place among the period's, where its classification is found.
struct Match {
    const ledger::LedgerOp* op = nullptr;
    const ledger::LedgerOp* counterpart = nullptr;
    std::size_t at = 0;
};

std::string_view name_or_empty(const ledger::Book& book, std::string_view folder) {
    auto found = book.account_names.find(folder);
    return found == book.account_names.end() ? std::string_view() : std::string_view(found->second);
}

std::string name_or_folder(const ledger::Book& book, std::string_view folder) {
    auto found = book.account_names.find(folder);
    return found == book.account_names.end() ? std::string(folder) : found->second;
}

bool passes_filters(const ledger::LedgerOp& op, const Match& m, const records::OpsQuery& q) {
    if (q.account) {
        if (op.account.view() != *q.account) return false;
    } else if (m.counterpart && op.amount.sign() > 0) {
        return false;  // the incoming leg is shown as the counterpart of the outgoing one
    }
    if (q.group && ledger::group_text(op.group) != *q.group) return false;
    if (q.category && op.category.view() != *q.category) return false;
    if (q.code && op.category_code != *q.code) return false;
    if (q.not_code && op.category_code == *q.not_code) return false;
    return true;
}

bool passes_search(const ledger::Book& book, const ledger::LedgerOp& op, const ledger::LedgerOp* counterpart,
                   const search::SearchKeys& keys) {
    std::string text;
    text.reserve(op.description.view().size() + 64);
    text += op.description.view();
    text += ' ';
    text += op.party.view();
    text += ' ';
    text += op.category.view();
    text += ' ';
    if (counterpart) text += name_or_empty(book, counterpart->account.view());
    if (search::text_matches(keys, text)) return true;
    if (search::amount_matches(keys, op.amount)) return true;
    if (op.op_amount && search::amount_matches(keys, *op.op_amount)) return true;
    return counterpart && search::amount_matches(keys, counterpart->amount);
}

// Newest first: date, then time; a row without a time after those with one.
bool newer(const Match& a, const Match& b) {
    if (a.op->date != b.op->date) return a.op->date > b.op->date;
    if (a.op->time.has_value() != b.op->time.has_value()) return a.op->time.has_value();
    return a.op->time && *a.op->time > *b.op->time;
}

// `newer`, and among rows it holds equal the later book position first: the order in
// which they were gathered, so this whole order is that of a stable sort by `newer`.
bool shown_before(const Match& a, const Match& b) {
    if (newer(a, b)) return true;
    if (newer(b, a)) return false;
    return std::greater<const ledger::LedgerOp*>()(a.op, b.op);
}

// The first `limit` matches in their order, then the rest of the last one's day (which
// the page's day sums take in), then the others: sorting a long history whole, when the
// page shows a few hundred rows of it, cost most of the feed.
void put_page_in_order(std::vector<Match>& matches, std::size_t limit) {
    if (matches.size() <= limit) {
        std::sort(matches.begin(), matches.end(), shown_before);
        return;
    }
    if (limit == 0) return;
    const auto cut = matches.begin() + static_cast<std::ptrdiff_t>(limit);
    std::nth_element(matches.begin(), cut - 1, matches.end(), shown_before);
    std::sort(matches.begin(), cut - 1, shown_before);
    const Day last_day = (cut - 1)->op->date;
    std::partition(cut, matches.end(), [&](const Match& m) { return m.op->date == last_day; });
}

// Without `titled` the row's title stays empty: a table of the rows has no use for it,
// and it is the dearest field to make.
records::OpRow make_row(const ledger::Book& book, const ledger::classified::In& in, const Match& m,
                        const CancelSet& cancelled, bool titled = true) {
    ledger::LedgerOp scratch;
    const ledger::LedgerOp& op = ledger::classified::at(in, m.at, scratch);
    records::OpRow row;
    row.id = op.id;
    row.day = op.book_date;
    row.date = op.date;
    row.time = op.time;
    row.account = op.account.str();
    row.account_name = name_or_folder(book, op.account.view());
    row.currency = op.currency;
    row.amount = notation::money_text(op.amount);
    if (auto rub = ledger::amount_rub(book, op)) row.amount_rub = notation::money_text(*rub);
    if (op.op_amount) row.op_amount = notation::money_text(*op.op_amount);
    row.op_currency = op.op_currency;
    row.description = op.description.str();
    const std::string_view party = op.party.view();
    row.party_unnamed = party.starts_with('<');
    if (!row.party_unnamed) row.party = std::string(party);
    row.group = std::string(ledger::group_text(op.group));
    row.category = op.category.str();
    row.category_code = op.category_code;
    row.category_manual = op.category_manual;
    row.category_party = op.category_party;
    row.income_side = op.amount.sign() > 0 && op.group != ledger::OpGroup::spending;
    row.kind = op.kind_text.str();
    row.kind_caption = op.kind ? std::string(statement::op_kind_caption(*op.kind)) : row.kind;
    row.card = op.card.str();
    if (m.counterpart) {
        const ledger::LedgerOp& other = *m.counterpart;
        row.counterpart = records::Counterpart{.account = other.account.str(),
                                               .account_name = name_or_folder(book, other.account.view()),
                                               .amount = notation::money_text(other.amount),
                                               .currency = other.currency.str()};
    }
    row.mark = refund_kind(op, cancelled);
    row.fx_unpaired = op.group == ledger::OpGroup::conversion && !op.pair;
    if (titled) row.title = conversion_title(row).value_or(title::normalize(op.description.view(), op.kind));
    return row;
}

// The days of the first `limit` matches (newest first, so a day's matches stand
// together), each summed over all of its matches: the page's last day may go on past
// the cut.
Result<std::vector<records::OpsDay>> shown_days(const ledger::Book& book, const ledger::classified::In& in,
                                                const std::vector<Match>& matches, std::size_t limit,
                                                const CancelSet& cancelled) {
    std::vector<records::OpsDay> days;
    ledger::LedgerOp scratch;
    const std::size_t shown = std::min(limit, matches.size());
    std::size_t i = 0;
    while (i < shown) {
        const Day date = matches[i].op->date;
        DaySums sums;
        for (; i < matches.size() && matches[i].op->date == date; ++i)
            KRV_CHECK(add_to_day(sums, ledger::classified::at(in, matches[i].at, scratch), book, cancelled));
        days.push_back(records::OpsDay{
            .date = date, .sum_rub = notation::money_text(sums.sum), .approx = sums.approx, .count = sums.count});
    }
    return days;
}

}  // namespace

std::unordered_map<std::int64_t, const ledger::LedgerOp*> paired_by_id(const ledger::classified::In& in) {
    std::unordered_map<std::int64_t, const ledger::LedgerOp*> index;
    for (std::size_t i = 0; i < ledger::classified::count(in); ++i)
        if (ledger::classified::pair_of(in, i)) {
            const ledger::LedgerOp& op = ledger::classified::stored(in, i);
            index.emplace(op.id, &op);
        }
    return index;
}

std::optional<records::OpMark> refund_kind(const ledger::LedgerOp& op, const CancelSet& cancelled) {
    if (cancelled.contains(op.id)) return records::OpMark::cancel;
    if (op.group == ledger::OpGroup::spending && op.amount.sign() > 0) return records::OpMark::refund;
    return std::nullopt;
}

std::optional<std::string> conversion_title(const records::OpRow& row) {
    if (row.group != ledger::group_text(ledger::OpGroup::conversion) || row.counterpart) return std::nullopt;
    return ::fmt::format("Конвертация {} {}", row.amount.starts_with('-') ? "из" : "в", row.account_name);
}

namespace {

// The operations the query selects, newest book position first, with their totals.
struct Selection {
    ledger::classified::In in;
    std::shared_ptr<const CancelSet> cancelled;
    std::vector<Match> matches;
    OpsTotalsSums sums;
};

// Of each account, the days of its first and last operation in the book, internal ones
// too; kept with the book.
struct AccountDays {
    std::unordered_map<std::string_view, std::pair<Day, Day>> by_account;
};

std::shared_ptr<const AccountDays> account_days(const ledger::Book& book) {
    Result<std::shared_ptr<const AccountDays>> kept = book.memo.read_once<AccountDays>("", [&]() -> Result<AccountDays> {
        AccountDays out;
        // Neighbours mostly share an account: one search per run of them.
        std::pair<Day, Day>* run = nullptr;
        std::string_view run_account;
        for (const ledger::LedgerOp& op : book.ops) {
            const std::string_view account = op.account.view();
            if (run == nullptr || account != run_account) {
                const auto [at, added] = out.by_account.try_emplace(account, op.date, op.date);
                run = &at->second;
                run_account = account;
            }
            run->first = std::min(run->first, op.date);
            run->second = std::max(run->second, op.date);
        }
        return out;
    });
    return *kept;
}

// The days a query reads. A query of one account whose days hold every operation of
// that account reads the whole book, as one over all dates does: its rows, their
// classes and pairs are then the whole book's, whichever day the account's data starts.
Result<std::pair<Day, Day>> days_of(const ledger::Book& book, const records::OpsQuery& query) {
    KRV_TRY(const Day start, notation::parse_day(query.start));
    KRV_TRY(const Day end, notation::parse_day(query.end));
    if (!query.account || ledger::classified::holds_all(book, start, end)) return std::pair(start, end);
    const std::shared_ptr<const AccountDays> days = account_days(book);
    if (const auto found = days->by_account.find(*query.account); found != days->by_account.end())
        if (found->second.first < start || end < found->second.second) return std::pair(start, end);
    const std::shared_ptr<const ledger::BookExtent> extent = ledger::book::extent(book);
    return std::pair(extent->first, extent->last);
}

Result<Selection> select(store::Connection& db, const ledger::Book& book, const records::OpsQuery& query) {
    KRV_TRY(const auto days, days_of(book, query));
    const auto [start, end] = days;
    // A statement period that does not read fails the feed as it fails every report.
    KRV_CHECK(ledger::report::check_coverage(db, book));
    // The whole history is read in place: a copy of every operation would cost more than
    // the feed's own work.
    Selection s{.in = ledger::classified::in_period(book, start, end), .cancelled = ledger::cancelled(book), .matches = {}, .sums = {}};
    const ledger::classified::In& in = s.in;
    const auto index = paired_by_id(in);
    const CancelSet& cancelled = *s.cancelled;
    const std::optional<search::SearchKeys> keys = query.text ? search::keys(*query.text) : std::nullopt;

    s.matches.reserve(ledger::classified::count(in));
    ledger::LedgerOp scratch;
    for (std::size_t i = ledger::classified::count(in); i-- > 0;) {
        if (ledger::classified::group_of(in, i) == ledger::OpGroup::internal) continue;
        const ledger::LedgerOp& stored = ledger::classified::stored(in, i);
        // Another account's operation is passed over before it is classified.
        if (query.account && stored.account.view() != *query.account) continue;
        const ledger::LedgerOp& op = ledger::classified::at(in, i, scratch);
        Match m{&stored, nullptr, i};
        if (op.pair && (op.group == ledger::OpGroup::transfer || op.group == ledger::OpGroup::conversion)) {
            if (auto partner = index.find(*op.pair); partner != index.end()) m.counterpart = partner->second;
        }
        if (!passes_filters(op, m, query)) continue;
        if (keys && !passes_search(book, op, m.counterpart, *keys)) continue;
        KRV_CHECK(add_to_totals(s.sums, op, book, cancelled));
        s.matches.push_back(m);
    }
    return s;
}

// The selection of a query whose period holds the whole book, from the span kept with
// it: only the shown matches and the rest of the last one's day, in order. None when the
// kept span cannot stand for the book.
Result<std::optional<Selection>> select_over_whole_span(store::Connection& db, const ledger::Book& book,
                                                        const records::OpsQuery& query, std::size_t limit,
                                                        std::uint64_t& total) {
    KRV_TRY(const auto days, days_of(book, query));
    const auto [start, end] = days;
    if (!ledger::classified::holds_all(book, start, end)) return std::optional<Selection>();
    KRV_CHECK(ledger::report::check_coverage(db, book));
    KRV_TRY(std::optional<SpanSelection> span, select_whole_span(book, query, limit));
    if (!span) return std::optional<Selection>();
    Selection s{.in = ledger::classified::in_period(book, start, end),
                .cancelled = ledger::cancelled(book),
                .matches = {},
                .sums = span->sums};
    s.matches.reserve(span->shown.size());
    for (const SpanMatch& m : span->shown)
        s.matches.push_back({&book.ops[m.at], m.partner == 0 ? nullptr : &book.ops[m.partner - 1], m.at});
    total = span->total;
    return std::optional<Selection>(std::move(s));
}

}  // namespace

Result<records::OpsPage> build(store::Connection& db, const ledger::Book& book, const records::OpsQuery& query,
                               Display display) {
    const std::size_t limit = query.limit.value_or(records::kDefaultOpsLimit);
    std::uint64_t total = 0;
    KRV_TRY(std::optional<Selection> chosen, select_over_whole_span(db, book, query, limit, total));
    if (!chosen) {
        KRV_TRY(Selection s, select(db, book, query));
        total = s.matches.size();
        put_page_in_order(s.matches, limit);
        chosen.emplace(std::move(s));
    }
    Selection& s = *chosen;
    std::vector<Match>& matches = s.matches;
    const CancelSet& cancelled = *s.cancelled;

    records::OpsPage page;
    page.total = total;
    KRV_TRY(page.days, shown_days(book, s.in, matches, limit, cancelled));
    if (matches.size() > limit) matches.resize(limit);
    page.items.reserve(matches.size());
    for (const Match& m : matches) page.items.push_back(make_row(book, s.in, m, cancelled));
    page.totals = totals_to_strings(s.sums);
    if (display == Display::anonymised) return anonymize(std::move(page), book);
    return page;
}

void work_out_ahead(const ledger::Book& book, const records::OpsQuery& query) {
    const Result<std::pair<Day, Day>> days = days_of(book, query);
    if (!days || !ledger::classified::holds_all(book, days->first, days->second)) return;
    span_ahead(book, query);
}

struct Chosen {
    Selection selection;
};

namespace {

// Into the order a selection afresh gives them: the latest book position first.
void latest_position_first(std::vector<Match>& matches, std::size_t positions) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> match_at(positions, kNone);
    for (std::size_t k = 0; k < matches.size(); ++k) match_at[matches[k].at] = k;
    std::vector<Match> ordered;
    ordered.reserve(matches.size());
    for (std::size_t p = positions; p-- > 0;)
        if (match_at[p] != kNone) ordered.push_back(matches[match_at[p]]);
    matches = std::move(ordered);
}

}  // namespace

Result<std::shared_ptr<const Chosen>> choose_rows(store::Connection& db, const ledger::Book& book,
                                                  const records::OpsQuery& query) {
    std::uint64_t total = 0;
    KRV_TRY(std::optional<Selection> whole,
            select_over_whole_span(db, book, query, std::numeric_limits<std::size_t>::max(), total));
    if (whole) {
        latest_position_first(whole->matches, book.ops.size());
        return std::make_shared<const Chosen>(Chosen{std::move(*whole)});
    }
    KRV_TRY(Selection s, select(db, book, query));
    return std::make_shared<const Chosen>(Chosen{std::move(s)});
}

Result<std::uint64_t> each_row(const Chosen& chosen, const ledger::Book& book, Display display,
                               const RowVisit& visit) {
    const Selection& s = chosen.selection;
    const auto rows = static_cast<std::uint64_t>(s.matches.size());
    // Gathered from the newest book position back: the other way round is the book's order.
    for (auto m = s.matches.rbegin(); m != s.matches.rend(); ++m) {
        records::OpRow row = make_row(book, s.in, *m, *s.cancelled, false);
        if (display == Display::anonymised) anonymize_row(row, m->op->text.view());
        KRV_CHECK(visit(row, rows));
    }
    return rows;
}

Result<std::uint64_t> each_row(store::Connection& db, const ledger::Book& book, const records::OpsQuery& query,
                               Display display, const RowVisit& visit) {
    KRV_TRY(const std::shared_ptr<const Chosen> chosen, choose_rows(db, book, query));
    return each_row(*chosen, book, display, visit);
}

}  // namespace korvelin::view::operations
