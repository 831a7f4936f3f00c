/*
 * Turns what the ledger found contradictory or lacking into warnings for the overview: a kind, a
 * finished Russian text and, where they apply, the account, the span and a count of further cases.
 * Functions that give exactly one warning return it, while those that may give none or several
 * append to the caller's list, so the order of the calls sets the order in it. Only the balance
 * mismatches take a store connection; their texts are built once per book through its memo and cut
 * to the period on each call. The others work from their arguments alone.
 */
#include "view/overview_warnings.hpp"

#include <fmt/format.h>

#include "cbr/site.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/book.hpp"
#include "ledger/kept_figures.hpp"
#include "ledger/snapshots.hpp"

namespace korvelin::view::overview::warnings {
namespace {

using records::OverviewWarning;
using records::WarningKind;

// "05.03": the first day of a span whose year the last day names.
std::string day_month(Day d) {
    return ::fmt::format("{:02}.{:02}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()));
}

// Ties the warning to the row's account by id. The two span days and the count stay empty;
// `snapshot` may fill the count later.
OverviewWarning about(WarningKind kind, std::string text, const records::AccountRow& row) {
    return {kind, std::move(text), row.id, std::nullopt, std::nullopt, std::nullopt};
}

// For a warning that concerns no single listed account, so the account id stays empty too.
OverviewWarning general(WarningKind kind, std::string text) {
    return {kind, std::move(text), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

// Does not test the row's balance: deciding that it is lacking is left to the caller.
OverviewWarning no_balance(const records::AccountRow& row) {
    return about(WarningKind::NoBalance,
                 ::fmt::format("{}: в выписках нет остатков — введите текущий остаток", row.name), row);
}

namespace {

// Every warning of one account over the whole history, each with the day it names.
struct KeptSnapshotWarnings {
    // Parallel lists: days[i] belongs to warnings[i], so both must grow together.
    std::vector<OverviewWarning> warnings;
    std::vector<Day> days;
};

// Writes the pairs first and the entries after them, which decides in `snapshot` which of two
// warnings on one day counts as the latest. A difference that cannot be computed ends it with the
// error, and the caller then drops the half-filled lists.
Status snapshot_warnings(const ledger::KeptSnapshotFindings& found, const records::AccountRow& row,
                         KeptSnapshotWarnings& out) {
    for (const ledger::SnapshotMismatch& pair : found.pairs) {
        // Actual minus expected, so the sign tells the direction: an actual 900 against an
        // expected 1000 gives -100.
        KRV_TRY(Decimal difference, pair.actual.sub(pair.expected));
        // The same amount goes into either text. A covered pair names the hand-entered balance; an
        // uncovered one names the days without statements, starting a day after pair.from, so a
        // pair from the 4th to the 10th reads as the 5th to the 10th.
        const std::string amount = notation::money_text(difference);
        if (pair.covered)
            out.warnings.push_back(about(WarningKind::Snapshot,
                                         ::fmt::format("{}: ручной остаток на {} не сходится с выписками на {} {}",
                                                       row.name, day::dotted(pair.to), amount, row.currency),
                                         row));
        else
            out.warnings.push_back(about(WarningKind::Snapshot,
                                         ::fmt::format("{}: с {} по {} нет выписок — не учтено {} {}", row.name,
                                                       day_month(day::add_days(pair.from, 1)), day::dotted(pair.to),
                                                       amount, row.currency),
                                         row));
        // The pair's end day, not its start, decides which period the warning falls in.
        out.days.push_back(pair.to);
    }
    // Here the ledger hands over the difference itself, so nothing is subtracted.
    for (const auto& [day, mismatch] : found.entries) {
        out.warnings.push_back(about(WarningKind::Snapshot,
                                     ::fmt::format("{}: введённый остаток на {} расходится с выписками на {} {}",
                                                   row.name, day::dotted(day), notation::money_text(mismatch),
                                                   row.currency),
                                     row));
        out.days.push_back(day);
    }
    return {};
}

// A window's book takes them from what the whole book kept.
Result<ledger::KeptSnapshotFindings> findings_of(store::Connection& db, const ledger::Book& book,
                                                 const std::string& account) {
    // Without `kept` the findings are computed for this book. With it they come from the map,
    // where an absent account means no findings rather than an error.
    if (!book.kept) return ledger::kept_figures::findings(db, book, account);
    const auto found = book.kept->snapshots.find(account);
    if (found == book.kept->snapshots.end()) return ledger::KeptSnapshotFindings{};
    return found->second;
}

}  // namespace

// Appends nothing for an account without mismatches and at least one warning otherwise, even when
// the period holds none. An error while the list is worked out leaves `out` as it was.
Status snapshot(store::Connection& db, const ledger::Book& book, const records::AccountRow& row, Day start, Day end,
                std::vector<OverviewWarning>& out) {
    // Worked out once per book, over the whole history.
    const std::string key = row.id + '\n' + row.name + '\n' + row.currency;
    // The key holds the name and currency besides the id because the texts print them. The period
    // is left out of it, since the remembered list covers every day.
    KRV_TRY(const auto kept, book.memo.read_once<KeptSnapshotWarnings>(key, [&]() -> Result<KeptSnapshotWarnings> {
        KeptSnapshotWarnings worked_out;
        KRV_TRY(const ledger::KeptSnapshotFindings found, findings_of(db, book, row.id));
        KRV_CHECK(snapshot_warnings(found, row, worked_out));
        return worked_out;
    }));
    const std::vector<OverviewWarning>& all = kept->warnings;
    if (all.empty()) return {};
    // The page draws the account once with the count: the period's own texts are given,
    // or the latest one, and the others are only counted.
    const std::size_t before = out.size();
    // Index 0 is a valid start because the list is not empty here. With >= the later index wins a
    // tie: for days 5, 9, 9 the result is the third warning.
    std::size_t latest = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (kept->days[i] >= kept->days[latest]) latest = i;
        if (start <= kept->days[i] && kept->days[i] <= end) out.push_back(all[i]);
    }
    if (out.size() == before) out.push_back(all[latest]);
    const std::uint64_t given = out.size() - before;
    // The count goes on the last warning given: with five in all and two in the period, the second
    // gets 3. When every warning is given it stays empty. `out` holds copies, so the remembered
    // list is not changed.
    if (given < all.size()) out.back().more = all.size() - given;
    return {};
}

// Whether the last day is old enough to mention is for the caller to decide.
Result<OverviewWarning> stale(const records::AccountRow& row) {
    KRV_TRY(Day last, notation::parse_day(row.data_to));
    return about(WarningKind::Stale, ::fmt::format("{}: выписки по {}", row.name, day::dotted(last)), row);
}

void no_rate(const std::vector<std::string>& missing, std::vector<OverviewWarning>& out) {
    if (missing.empty()) return;
    out.push_back(general(WarningKind::NoRate,
                          ::fmt::format("Нет курса ЦБ: {} — курсы загружаются с {} при запуске окна, нужна сеть",
                                        ::fmt::join(missing, ", "), cbr::kSiteLabel)));
}

void gaps(const ledger::CoverageGaps& gaps, const ledger::Book& book, const std::vector<records::AccountRow>& rows,
          std::vector<OverviewWarning>& out) {
    const CoverageMap coverage = coverage_by_account(rows);
    for (const auto& [folder, spans] : gaps) {
        // One archived row with this folder is enough to silence all its gaps.
        bool archived = false;
        for (const records::AccountRow& row : rows)
            if (row.id == folder && row.archived) archived = true;
        if (archived) continue;
        // A folder is absent here when no row lists it or when its days did not read.
        auto covered = coverage.find(std::string_view(folder));
        if (covered == coverage.end()) continue;
        const auto [data_from, data_to] = covered->second;
        auto name = book.account_names.find(folder);
        // An account without a name in the book is shown by its folder.
        const std::string_view shown = name == book.account_names.end() ? std::string_view(folder) : name->second;
        for (const auto& [first, last] : spans) {
            // Both ranges include their ends: for statements covering the 1st to the 10th, a gap
            // starting on the 10th is reported and one starting on the 11th is not.
            if (first > data_to || last < data_from) continue;
            out.push_back({WarningKind::Gap,
                           ::fmt::format("{}: нет выписок за {}\u2013{}", shown, day_month(first), day::dotted(last)),
                           folder, notation::day_text(first), notation::day_text(last), std::nullopt});
        }
    }
}

OverviewWarning label_conflict(std::string_view label) {
    return general(WarningKind::LabelConflict,
                   ::fmt::format("«{}» — название и счёта, и стороны: платежи этой стороне считаются своими "
                                 "переводами без пары. Переименуйте одно из них в справочнике",
                                 label));
}

OverviewWarning proposals(std::int64_t pending) {
    return general(WarningKind::Proposals,
                   ::fmt::format("Агент предложил категории: {} — примените или отклоните в справочнике", pending));
}

// Writes its text for zero counts as well, so the caller decides whether to show it.
OverviewWarning unmatched(std::uint64_t in_period, const UnpairedTotal& total) {
    return general(WarningKind::Unmatched,
                   ::fmt::format("Свои переводы без второй стороны: {} за период, {} с {} — не хватает выписок "
                                 "другого счёта",
                                 in_period, total.count, day::dotted(total.since)));
}

}  // namespace korvelin::view::overview::warnings
