/*
 * Reads and writes which parties' income is distributed and on which days of the month it usually
 * comes. Text passes through parse_pay_days in both directions, so days typed by a user and days
 * read from the database obey the same rules. What is written back is the normal form, sorted and
 * without repeats, or NULL when there are no days.
 */
#include "store/source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "store/query.hpp"
#include "store/write_lock.hpp"

namespace korvelin::store::source {
namespace {

bool is_separator(char c) { return c == ' ' || c == ',' || c == ';'; }

// Takes one piece without separators. A single leading "+" is dropped, so "+5" and "05" both give
// 5, while "++5", "-5", "5.", "0" and "32" give nothing.
std::optional<std::uint32_t> pay_day(std::string_view piece) {
    std::string_view digits = piece;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A row of digits too long for 32 bits passes the digit test above and is caught here by the
    // out-of-range error.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value < 1 || value > 31) return std::nullopt;
    return value;
}

// {5, 20} becomes "5,20"; the order is kept as given, so the caller passes days already sorted.
std::string stored_text(const std::vector<std::uint32_t>& days) {
    std::string text;
    for (std::uint32_t day : days) {
        if (!text.empty()) text += ',';
        text += std::to_string(day);
    }
    return text;
}

}  // namespace

// "20, 5;5" is read as 20, 5, 5 and returned as {5, 20}. Empty text, or separators alone, is a
// valid empty list and not an error.
Result<std::vector<std::uint32_t>> parse_pay_days(std::string_view text) {
    std::vector<std::uint32_t> days;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (is_separator(text[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_separator(text[end])) ++end;
        const std::string_view piece = text.substr(pos, end - pos);
        auto day = pay_day(piece);
        if (!day) return fail(::fmt::format("день выплаты 1–31: {}", piece));
        days.push_back(*day);
        pos = end;
    }
    // Sorting comes first because std::unique drops only neighbouring repeats.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

Result<std::vector<PayoutSource>> distributed_parties(Connection& db) {
    // NULL becomes empty text, which parses to no days. Labels are unique in the table, so the
    // order is the same on every call.
    KRV_TRY(auto rows, (query_rows<std::int64_t, std::string, std::string>(
                           db, "SELECT id, label, COALESCE(pay_days, '') FROM party WHERE distribute = 1 ORDER BY label")));
    std::vector<PayoutSource> sources;
    sources.reserve(rows.size());
    for (auto& [id, label, pay_days] : rows) {
        // One party with unreadable stored days fails the whole list; it is not left out silently.
        KRV_TRY(auto days, parse_pay_days(pay_days));
        sources.push_back(PayoutSource{id, std::move(label), std::move(days)});
    }
    return sources;
}

// The owner check and the update run under one write lock, so no other connection can change the
// party between them. Each refusal returns before the UPDATE and leaves the row as it was.
Status set_source(Connection& db, std::int64_t party, bool distribute, std::string_view pay_days) {
    return under_write_lock(db, [&]() -> Status {
        auto owner = query_flag(db, "SELECT owner FROM party WHERE id = ?", party);
        if (!owner) return fail("стороны нет в справочнике");
        // Only switching distribution on is refused for the owner; switching it off passes, and
        // days may still be stored.
        if (distribute && *owner) return fail("свои переводы не распределяются");
        KRV_TRY(auto days, parse_pay_days(pay_days));
        // Left empty when there are no days, so that the column gets NULL and not an empty text.
        // Days are stored even when distribute is false, and empty pay_days clears those saved
        // before.
        std::optional<std::string> stored;
        if (!days.empty()) stored = stored_text(days);
        return db.execute("UPDATE party SET distribute = ?, pay_days = ? WHERE id = ?", distribute, stored, party);
    });
}

}  // namespace korvelin::store::source
