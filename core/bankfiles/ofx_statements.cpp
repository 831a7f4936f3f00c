/*
 * Maps the text fields of an OfxFile to typed statements, one for each account, and refuses the
 * whole file at the first value it cannot accept. For each account ofx_statements reads the
 * operations, holds them against the printed period, fills a missing end of the period from the
 * operations, and then hands the statement and its printed closing balance to climb. That order
 * matters, since the period can depend on the operations. The small readers above it turn one
 * field into a value, an empty answer or a refusal.
 */
#include <fmt/format.h>

#include <array>
#include <map>
#include <optional>

#include "bankfiles/cells.hpp"
#include "bankfiles/file_statements.hpp"
#include "bankfiles/ofx.hpp"
#include "base/unicode.hpp"
#include "statement/bank.hpp"
#include "statement/operation.hpp"

namespace korvelin::bankfiles {
namespace {

// An OFX time's day as printed: its first eight digits (YYYYMMDD); the time and the zone
// after them are not converted. None when they are no day.
std::optional<Day> ofx_day_of(std::string_view text) {
    // "20240315143000" gives "2024-03-15", put together without an allocation. A text shorter than
    // eight bytes is no day; whether eight make one is left to the parser.
    const std::string_view digits = unicode::trim(text).substr(0, 8);
    if (digits.size() != 8) return std::nullopt;
    const std::array<char, 10> iso{digits[0], digits[1], digits[2], digits[3], '-', digits[4],
                                   digits[5], '-',       digits[6], digits[7]};
    Result<Day> day = day::parse_in_years(std::string_view(iso.data(), iso.size()), DayForm::Iso);
    if (!day) return std::nullopt;
    return *day;
}

Result<Day> ofx_day(std::string_view text, std::string_view field) {
    const std::optional<Day> day = ofx_day_of(text);
    if (!day) return fail(fmt::format("{} «{}» не читается как день", field, text));
    return *day;
}

// The time of day printed after the day, "ЧЧ:ММ", when there is one and it is not midnight.
std::optional<std::string> ofx_time(std::string_view text) {
    // "20240315143000" gives "14:30". Midnight counts as no time when the seconds are "00" or not
    // printed, so "20240315000000" gives none, while "20240315000015" gives "00:00".
    text = unicode::trim(text);
    if (text.size() < 12) return std::nullopt;
    const std::string_view clock = text.substr(8, 4);
    for (const char c : clock)
        if (c < '0' || c > '9') return std::nullopt;
    if (clock == "0000" && (text.size() < 14 || text.substr(12, 2) == "00")) return std::nullopt;
    return fmt::format("{}:{}", clock.substr(0, 2), clock.substr(2, 2));
}

// `currency` is the account's (CURDEF): the only one a mark beside the number may name.
Result<Decimal> ofx_amount_of(std::string_view text, std::string_view currency) {
    const std::string_view t = unicode::trim(text);
    // OFX writes a point; some banks write a comma.
    return parse_amount(t, t.find(',') != std::string_view::npos ? ',' : '.', currency);
}

Result<Decimal> ofx_amount(std::string_view text, std::string_view what, std::string_view currency) {
    Result<Decimal> amount = ofx_amount_of(text, currency);
    if (!amount) return fail(fmt::format("{}: {}", what, amount.error()));
    return amount;
}

// RUR becomes RUB, so an account in one and an operation in the other are taken as the same
// currency.
std::string currency_code(std::string_view text) {
    std::string code(unicode::trim(text));
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return code == "RUR" ? "RUB" : code;
}

// For messages, which show an account by its last four characters: "123456789" gives "6789". A
// shorter number is given whole.
std::string account_tail(const std::string& account) { return account.substr(account.size() > 4 ? account.size() - 4 : 0); }

}  // namespace

Result<FileStatements> ofx_statements(const OfxFile& file, const ImportChoices& choices) {
    // The entered balances carry no account, so with several statements there is no telling whose
    // they are.
    if (file.statements.size() > 1 && choices.balances) return fail("остатки вводятся для одного счёта, а в файле их несколько");
    std::optional<Day> created;
    if (!unicode::trim(file.server_time).empty()) {
        KRV_TRY(const Day server, ofx_day(file.server_time, "DTSERVER"));
        created = server;
    }
    const std::string_view organisation = unicode::trim(file.organisation);
    FileStatements out;
    std::map<std::string, bool, std::less<>> seen;
    for (const OfxStatement& s : file.statements) {
        const std::string account = unicode::strip_whitespace(s.account);
        if (account.empty()) return fail("в выписке нет номера счёта (ACCTID)");
        // Compared after whitespace is removed, so "12 34" and "1234" are one account; its second
        // statement is refused even when the currency differs.
        if (!seen.emplace(account, true).second) return fail(fmt::format("счёт …{} описан в файле дважды", account_tail(account)));
        const std::string currency = currency_code(s.currency);
        if (currency.empty()) return fail(fmt::format("у счёта …{} нет валюты (CURDEF)", account_tail(account)));

        statement::Statement& st = out.statements.emplace_back();
        st.bank = std::string(statement::bank_id::file);
        st.bank_name = std::string(organisation.empty() ? kExchangeBankName : organisation);
        st.contract = account;
        st.currency = currency;
        st.created = created;
        st.operations.reserve(s.operations.size());
        for (const OfxOperation& o : s.operations) {
            const std::string_view id = unicode::trim(o.fitid);
            // The operation as a refusal names it, made only for a refusal.
            const auto what = [&id] { return id.empty() ? std::string("операция") : fmt::format("операция {}", id); };
            if (!unicode::trim(o.currency).empty() && currency_code(o.currency) != currency)
                return fail(fmt::format("{} в валюте {}, а счёт …{} в {}", what(), currency_code(o.currency), account_tail(account), currency));
            const std::optional<Day> posted = ofx_day_of(o.posted);
            // The day is read first without a label. When that fails, ofx_day reads it again to
            // build the refusal, so the text naming the operation is not made for each good one.
            // The amount below works the same way.
            KRV_TRY(const Day date, posted ? Result<Day>(*posted) : ofx_day(o.posted, what() + ": DTPOSTED"));
            Result<Decimal> read_amount = ofx_amount_of(o.amount, currency);
            KRV_TRY(const Decimal amount, read_amount ? std::move(read_amount) : ofx_amount(o.amount, what() + ": TRNAMT", currency));
            std::string text(unicode::trim(o.name));
            const std::string_view memo = unicode::trim(o.memo);
            // Name and memo are joined by one space; when the name is empty the memo stands alone,
            // with no leading space.
            if (!memo.empty()) {
                if (!text.empty()) text.push_back(' ');
                text.append(memo);
            }
            statement::ParsedOperation op = statement::new_operation(date, amount, std::move(text));
            op.time = ofx_time(o.posted);
            if (!id.empty()) op.doc_id = std::string(id);
            st.operations.push_back(std::move(op));
        }
        std::optional<Day> from, to;
        if (!unicode::trim(s.start).empty()) {
            KRV_TRY(const Day d, ofx_day(s.start, "DTSTART"));
            from = d;
        }
        if (!unicode::trim(s.end).empty()) {
            KRV_TRY(const Day d, ofx_day(s.end, "DTEND"));
            to = d;
        }
        // Runs before a missing end is filled in, so operations are held against printed ends
        // alone; a day equal to either end is inside.
        for (const statement::ParsedOperation& op : st.operations) {
            const Day d = statement::operation_day(op);
            if ((from && d < *from) || (to && d > *to))
                return fail(fmt::format("операция от {} вне периода выписки по счёту …{}", day::dotted(d), account_tail(account)));
        }
        if (!from || !to) {
            if (st.operations.empty()) return fail(fmt::format("у выписки по счёту …{} нет периода и операций", account_tail(account)));
            // The list is not empty here, so both iterators can be read. With operations on the
            // 3rd, 9th and 5th and no printed ends, the period runs from the 3rd to the 9th; a
            // printed end is kept.
            const auto [first, last] = std::minmax_element(st.operations.begin(), st.operations.end(), [](const auto& a, const auto& b) {
                return statement::operation_day(a) < statement::operation_day(b);
            });
            if (!from) from = statement::operation_day(*first);
            if (!to) to = statement::operation_day(*last);
        }
        // Still needed after the checks above: a statement without operations can print its two
        // ends in the wrong order.
        if (*from > *to) return fail(fmt::format("период выписки по счёту …{} начинается после конца", account_tail(account)));
        st.period_from = *from;
        st.period_to = *to;

        Printed printed;
        // A missing balance stays unset, which differs from a printed "0.00", read as a closing
        // balance of zero.
        if (!unicode::trim(s.closing).empty()) {
            KRV_TRY(const Decimal closing, ofx_amount(s.closing, "LEDGERBAL", currency));
            printed.closing = closing;
        }
        KRV_CHECK(climb(st, printed, std::nullopt, choices));
    }
    return out;
}

}  // namespace korvelin::bankfiles
