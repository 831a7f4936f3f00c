/*
 * Supplies the overview with its parts: rates of a day, rouble values, category rows, counts of
 * unpaired transfers, account coverage and clashing labels. day_rates builds the map that the
 * rouble conversions and rate texts read; a currency absent from it yields no rouble value rather
 * than zero. Both ways of counting unpaired transfers go through one test, so the period's number
 * and the history's number mean the same thing.
 */
#include "view/overview_blocks.hpp"

#include "category/category.hpp"
#include "cbr/rates.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "ledger/report.hpp"
#include "store/query.hpp"

namespace korvelin::view::overview {

std::optional<std::pair<std::string, Decimal>> rate_entry(const ledger::Book& book, Day day,
                                                           std::string_view currency) {
    auto rate = cbr::rate_on(book.rates, currency, day);
    if (!rate) return std::nullopt;
    return std::pair{std::string(currency), rate->rate};
}

DayRates day_rates(const ledger::Book& book, Day day) {
    // `currencies` holds views into the extent's strings, so this pointer has to live until the
    // loop is done. RUB is asked for even when the book has no operations.
    const std::shared_ptr<const ledger::BookExtent> extent = ledger::book::extent(book);
    std::set<std::string_view> currencies{"RUB"};
    currencies.insert(extent->currencies.begin(), extent->currencies.end());
    DayRates rates;
    for (std::string_view currency : currencies)
        if (auto entry = rate_entry(book, day, currency)) rates.insert(std::move(*entry));
    return rates;
}

// Rounds for display only: 12.34567 is shown as 12.3457, while rub_value multiplies by the
// unrounded rate.
std::map<std::string, std::string, std::less<>> rates_text(const DayRates& rates) {
    std::map<std::string, std::string, std::less<>> texts;
    for (const auto& [currency, rate] : rates)
        if (currency != "RUB") texts.emplace(currency, rate.round_dp(4).to_string());
    return texts;
}

std::optional<Decimal> rub_value(const DayRates& rates, std::string_view currency, const Decimal& amount) {
    auto rate = rates.find(std::string(currency));
    if (rate == rates.end()) return std::nullopt;
    auto rub = amount.mul(rate->second);
    // A product past 2^96 cannot come from a storable amount; show nothing rather than a wrong figure.
    if (!rub) return std::nullopt;
    // Rounded after multiplying, not before: 100.50 at 90.1234 is 9057.4017 and gives 9057.40.
    return rub->round_dp(2);
}

// Converts the currency's whole sum at once, which can differ by a kopeck from adding rounded
// parts: 0.10 twice at 90.14 gives 18.03 here, against 9.01 + 9.01 = 18.02. Without a rate the sum
// is still shown, with no rouble figure.
records::CurrencyTotal currency_total(const DayRates& rates, const std::pair<std::string, Decimal>& sum) {
    auto rub = rub_value(rates, sum.first, sum.second);
    return {sum.first, notation::money_text(sum.second), rub ? std::optional(notation::money_text(*rub)) : std::nullopt};
}

records::CategorySum category_sum(const category::Categories& categories,
                                  const std::set<std::string, std::less<>>& party_named,
                                  const std::pair<std::string, Decimal>& sum) {
    records::CategorySum row;
    row.name = sum.first;
    // A name that matches no category keeps its row and sum; only the code is left unset.
    if (const category::Category* category = category::find_by_name(categories, sum.first))
        row.code = category->code;
    row.by_party = party_named.contains(sum.first);
    row.rub = notation::money_text(sum.second);
    return row;
}

namespace {

// An own transfer without its second side, unless it went to an untracked own party.
bool stands_unpaired(const ledger::Book& book, ledger::OpGroup group, const ledger::SharedText& party) {
    // Group and party come as separate arguments because unpaired_count reads them from two
    // arrays, the classification and the book's operations.
    return group == ledger::OpGroup::unpaired && !book.own_parties.contains(party.view());
}

}  // namespace

std::uint64_t unpaired_in(const ledger::Book& book, const std::vector<ledger::LedgerOp>& ops) {
    std::uint64_t count = 0;
    for (const ledger::LedgerOp& op : ops)
        if (stands_unpaired(book, op.group, op.party)) ++count;
    return count;
}

UnpairedTotal unpaired_count(const ledger::Book& book, Day today) {
    // The operations of the whole history's report, without the report's sums: which
    // ones stand unpaired does not read the rates.
    const Day first = ledger::report::first_day(book, today);
    // Up to today the history mostly holds the whole book, whose count is kept with it
    // and read off its classification without listing the operations.
    if (ledger::classified::holds_all(book, first, today)) {
        // The count depends on the whole book and not on `today`, which is why it may be kept in
        // the memo, and why this branch is open only when the span holds every operation.
        const auto count = [&] {
            const std::shared_ptr<const ledger::ClassifiedHistory> h = ledger::classified::history_for_groups(book);
            std::uint64_t unpaired = 0;
            // `classes[p]` describes `book.ops[p]`; the two must stay in the same order and
            // length.
            for (std::size_t p = 0; p < h->classes.size(); ++p)
                if (stands_unpaired(book, h->classes[p].group, book.ops[p].party)) ++unpaired;
            return unpaired;
        };
        return UnpairedTotal{book.memo.unpaired_total(count), first};
    }
    // Reached when some operation lies outside the span, such as one booked after `today`. This
    // count belongs to that span alone, so it is not put in the memo.
    return UnpairedTotal{unpaired_in(book, *ledger::classified::period_for_groups(book, first, today)), first};
}

// Keys are views of each `row.id`, so `rows` must outlive the map and stay unmoved. A row whose
// first or last day does not parse is left out, and a repeated id takes the later row's days.
CoverageMap coverage_by_account(const std::vector<records::AccountRow>& rows) {
    CoverageMap map;
    for (const records::AccountRow& row : rows) {
        auto first = notation::parse_day(row.data_from);
        if (!first) continue;
        auto last = notation::parse_day(row.data_to);
        if (!last) continue;
        map.insert_or_assign(std::string_view(row.id), std::pair{*first, *last});
    }
    return map;
}

Result<std::vector<std::string>> account_labels(store::Connection& db) {
    // Finds party labels that equal an account's name. Several parties can share a label, so
    // DISTINCT keeps it to one warning each, and the ordering keeps the warnings in the same
    // sequence between calls.
    KRV_TRY(auto rows, store::query_rows<std::string>(
                           db, "SELECT DISTINCT p.label FROM party p JOIN account a ON a.name = p.label "
                               "ORDER BY p.label"));
    std::vector<std::string> labels;
    labels.reserve(rows.size());
    for (auto& [label] : rows) labels.push_back(std::move(label));
    return labels;
}

}  // namespace korvelin::view::overview
