/*
 * Maps a table read from a bank file to statements. Exchange and OFX tables go to their own
 * readers; for the rest a profile says what each column holds. profile_rows turns rows into
 * operations grouped by account, climbed_statements settles balances, order and period, and
 * checked_file then applies the text rules and the two-decimal scale. A preview takes the same
 * path, reusing columns parsed by earlier mappings of the same table and leaving plain texts out,
 * and at the end maps the rows it shows again in full. An import may free each row once it is
 * mapped, so views into a row last only for its turn.
 */
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "bankfiles/cells.hpp"
#include "bankfiles/column_reads.hpp"
#include "bankfiles/file_statements.hpp"
#include "bankfiles/file_texts.hpp"
#include "bankfiles/ofx.hpp"
#include "bankfiles/profile_rows.hpp"
#include "base/memory.hpp"
#include "base/unicode.hpp"
#include "statement/bank.hpp"
#include "statement/operation.hpp"

namespace korvelin::bankfiles {
namespace {

using Cells = std::vector<std::string_view>;
using Column = ProfileColumns::Column;

// A column the profile does not name and a row too short to reach it both give an empty cell, so
// callers test only for emptiness.
std::string_view cell_at(const Cells& cells, Column column) {
    if (!column || *column >= cells.size()) return {};
    return unicode::trim(cells[*column]);
}

// The form in which profile texts and cells are compared: both sides must go through it.
std::string folded(std::string_view text) { return unicode::to_lower(unicode::trim(text)); }

std::vector<std::string> folded_all(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts) out.push_back(folded(text));
    return out;
}

// The list must be folded already; only `value` is folded here. An empty list matches nothing.
bool listed(std::string_view value, const std::vector<std::string>& folded_texts) {
    if (folded_texts.empty()) return false;
    return std::find(folded_texts.begin(), folded_texts.end(), folded(value)) != folded_texts.end();
}

// Whether the row's first non-empty cell starts with one of the profile's `end` texts
// (folded): the operations end there.
bool ends_operations(const Cells& cells, const std::vector<std::string>& folded_ends) {
    if (folded_ends.empty()) return false;
    for (const std::string_view cell : cells) {
        if (unicode::trim(cell).empty()) continue;
        const std::string first = folded(cell);
        // The first non-empty cell alone decides: with the end text "итого", a row of "" and
        // "Итого за месяц" ends the table, while "Аренда" followed by "Итого" does not.
        return std::any_of(folded_ends.begin(), folded_ends.end(),
                           [&](const std::string& end) { return std::string_view(first).starts_with(end); });
    }
    return false;
}

// A currency as files write it: a code of three letters; the rouble's old code and sign too.
Result<std::string> currency_code(std::string_view cell) {
    // Upper case first, so that "usd" and "руб." are taken as well.
    const std::string code = unicode::to_upper(unicode::trim(cell));
    if (code == "RUR" || code == "₽" || code == "РУБ" || code == "РУБ.") return std::string("RUB");
    // The size is in bytes and the letters are Latin only. The shape is all that is checked: any
    // three such letters pass as a code.
    if (code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return code;
    return fail(::fmt::format("не валюта «{}»", unicode::first_chars(code, 20)));
}

bool is_account_number(std::string_view text) {
    // Blanks are not allowed for here: the caller strips them first.
    return text.size() == 20 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "в строке N: {reason}".
Error in_row(std::size_t row, const Error& reason) { return fail(::fmt::format("в строке {}: {}", row, reason.message)); }

// "{where}: {reason}".
Error at(const std::string& where, const Error& reason) { return fail(::fmt::format("{}: {}", where, reason.message)); }

// A spreadsheet's number and date cells come as the sheet shows them ("1234.50",
// «ДД.ММ.ГГГГ»), whatever the profile says of its text cells: a sheet's cell is read in
// that form where the profile's does not read it.
constexpr std::string_view kSheetDayFormat = "ДД.ММ.ГГГГ";

// `currency` is the column's, the only one a mark beside the number may name. A sheet's
// number cells, nearly all of its amounts, are tried in their own form first: a text
// that reads under both marks holds neither and reads alike, and one that reads under
// neither is refused in the profile's words, so the order changes no answer and spares
// each number cell a refusal worded in vain.
Result<Decimal> amount_in(std::string_view text, char mark, bool sheet, std::string_view currency = {}) {
    if (sheet && mark != '.') {
        // With the mark ',' a sheet's "1234.50" is read here, while "1 234,50" fails and goes on
        // to the profile's mark below.
        if (Result<Decimal> shown = parse_amount(text, '.', currency)) return shown;
    }
    return parse_amount(text, mark, currency);
}

Result<CellDay> day_in(std::string_view text, std::string_view format, bool sheet) {
    Result<CellDay> day = parse_day(text, format);
    // The sheet's form is tried only after the profile's has failed; if both fail, the refusal
    // returned is the one worded for the profile's format.
    if (!day && sheet && format != kSheetDayFormat) {
        if (Result<CellDay> shown = parse_day(text, kSheetDayFormat)) return shown;
    }
    return day;
}

// Where a mapping finds a column's cells parsed before on the same table, or keeps those
// it parses; neither without column reads.
struct ColumnSlot {
    // At most one of the two is set: `kept` is only read from, `made` only written to. Both point
    // into the caller's ColumnReads, which must outlive the slot.
    const ParsedColumn* kept = nullptr;
    ParsedColumn* made = nullptr;
};

ColumnSlot slot_for(ColumnReads* reads, const ColumnRead& read, std::size_t rows) {
    if (!reads) return {};
    // The whole ColumnRead has to match: another mark, currency or day format is another way of
    // reading and gets a column of its own.
    for (const std::shared_ptr<const ParsedColumn>& kept : reads->kept)
        if (kept->read == read) return {kept.get(), nullptr};
    // A column the profile names in two roles read the same way shares the one made for the first.
    for (const std::shared_ptr<ParsedColumn>& made : reads->made)
        if (made->read == read) return {nullptr, made.get()};
    // The slot points at the parsed column itself, not at its entry in the list, so it stays good
    // when `made` grows.
    return {nullptr, reads->made.emplace_back(new_parsed_column(read, rows)).get()};
}

// The day of row `row`'s cell `text`, as parsed before where it was (a time after it is
// parsed again: only the cell holds it).
Result<CellDay> day_at(const ColumnSlot& slot, std::size_t row, std::string_view text, std::string_view format,
                       bool sheet) {
    // `row` is an index into the table's rows, so a kept column must come from this same table.
    if (slot.kept && slot.kept->cells[row] == CellRead::read) return CellDay{slot.kept->days[row], std::nullopt};
    Result<CellDay> day = day_in(text, format, sheet);
    if (day && slot.made) {
        // The mark tells later mappings that the stored day is not the whole cell, so that they
        // parse it again and do not lose the time.
        slot.made->cells[row] = day->time ? CellRead::read_with_time : CellRead::read;
        slot.made->days[row] = day->day;
    }
    return day;
}

Result<Decimal> amount_at(const ColumnSlot& slot, std::size_t row, std::string_view text, char mark, bool sheet,
                          std::string_view currency) {
    // A cell the kept column holds as unread, because an earlier mapping refused it or never came
    // to it, is parsed below and returned without being stored: a slot with `kept` has no `made`.
    if (slot.kept && slot.kept->cells[row] == CellRead::read) return slot.kept->amounts[row];
    Result<Decimal> amount = amount_in(text, mark, sheet, currency);
    if (amount && slot.made) {
        slot.made->cells[row] = CellRead::read;
        slot.made->amounts[row] = *amount;
    }
    return amount;
}

// The amount columns' slots, for the currency of the first row that asked: a file's rows
// are nearly always of one currency, and a row of another is parsed as it comes.
struct AmountSlots {
    // Set by the first row that asks; the currency and the slots do not change after that.
    bool resolved = false;
    std::string currency;
    ColumnSlot amount, debit, credit, balance;
};

// What is the same for every row of one mapping, worked out once. The text lists are folded, ready
// for listed(). The profile is held by reference and must outlive this.
struct Mapping {
    const Profile& profile;
    char mark;
    bool sheet;
    std::vector<std::string> outgoing;
    std::vector<std::string> skip;
    std::vector<std::string> pending;
    ColumnReads* reads = nullptr;
    // The whole table's rows, the header and those above it included, as slots are indexed by the
    // table's own row numbers.
    std::size_t rows = 0;
};

const AmountSlots& amount_slots(const Mapping& m, AmountSlots& slots, std::string_view currency) {
    static const AmountSlots kNone;
    // A row of another currency gets slots with no pointers, so its amounts are parsed and not
    // stored. With rows in RUB, USD, RUB the first and third use the slots and the second does
    // not; a parsed column thus holds amounts of one currency only.
    if (slots.resolved) return slots.currency == currency ? slots : kNone;
    slots.resolved = true;
    // A copy, because the caller's string is moved into the row's operation later.
    slots.currency = std::string(currency);
    const ProfileColumns& c = m.profile.columns;
    const auto slot = [&](const Column& column) {
        if (!column) return ColumnSlot{};
        return slot_for(m.reads, {.column = *column, .as = ColumnAs::amounts, .format = {}, .mark = m.mark, .currency = slots.currency,
                                  .sheet = m.sheet},
                        m.rows);
    };
    slots.amount = slot(c.amount);
    slots.debit = slot(c.debit);
    slots.credit = slot(c.credit);
    slots.balance = slot(c.balance);
    return slots;
}

Result<Decimal> amount_of(const Mapping& m, const AmountSlots& slots, std::size_t row, const Cells& cells,
                          std::string_view currency) {
    const ProfileColumns& c = m.profile.columns;
    Decimal amount;
    // An amount column takes precedence: when the profile names one, debit and credit columns are
    // not looked at.
    if (c.amount) {
        KRV_TRY(amount, amount_at(slots.amount, row, cell_at(cells, c.amount), m.mark, m.sheet, currency));
        if (c.direction) {
            // With a direction column the amount's own sign counts for nothing: "-100,00" beside a
            // direction not listed as outgoing becomes 100.00, and "100,00" beside a listed one
            // becomes -100.00.
            amount = amount.abs();
            if (listed(cell_at(cells, c.direction), m.outgoing)) amount = -amount;
        }
    } else {
        const std::string_view debit = cell_at(cells, c.debit);
        const std::string_view credit = cell_at(cells, c.credit);
        Decimal out;
        Decimal in;
        // One side is usually blank in such files, so an empty cell is passed over here and not
        // given to the parser, which would have to read it as a number.
        if (!debit.empty()) {
            KRV_TRY(out, amount_at(slots.debit, row, debit, m.mark, m.sheet, currency));
        }
        if (!credit.empty()) {
            KRV_TRY(in, amount_at(slots.credit, row, credit, m.mark, m.sheet, currency));
        }
        // Credit less debit, each without its sign: a debit of "500,00" beside a credit of "0,00"
        // gives -500.00, and so does a debit printed as "-500,00".
        KRV_TRY(amount, in.abs().sub(out.abs()));
    }
    // Applied last, so it also turns a sign that came from the direction or from the debit and
    // credit columns.
    if (m.profile.amount_sign == "inverted") amount = -amount;
    return amount;
}

Mapping mapping_of(const Table& table, const Profile& profile, ColumnReads* reads) {
    // Any decimal mark other than "." is taken as a comma. Null `reads` leaves every slot empty,
    // so that each cell is parsed afresh.
    return Mapping{profile,
                   profile.decimal_mark == "." ? '.' : ',',
                   table.kind == FileKind::xlsx,
                   folded_all(profile.outgoing),
                   folded_all(profile.skip),
                   folded_all(profile.pending),
                   reads,
                   table.rows.size()};
}

ColumnSlot dates_slot(const Mapping& m) {
    const Column& date = m.profile.columns.date;
    if (!date) return {};
    // The mark and currency have no bearing on a day and are fixed here, so changing them in the
    // profile still finds the dates parsed before.
    return slot_for(m.reads,
                    {.column = *date, .as = ColumnAs::days, .format = m.profile.date_format, .mark = ',', .currency = {}, .sheet = m.sheet},
                    m.rows);
}

// The columns whose texts an operation carries (description, document number, card, an
// account that is not a number), each with its slot.
struct TextSlots {
    std::vector<std::pair<std::uint32_t, ColumnSlot>> columns;
};

TextSlots text_slots(const Mapping& m) {
    const ProfileColumns& c = m.profile.columns;
    std::vector<std::uint32_t> columns = c.description;
    for (const Column& column : {c.id, c.card, c.account})
        if (column) columns.push_back(*column);
    TextSlots slots;
    // The key holds nothing but the column and whether the table is a sheet, so a column moved
    // from one text role to another, say from description to card, is found again.
    for (const std::uint32_t column : columns)
        slots.columns.emplace_back(
            column, slot_for(m.reads, {.column = column, .as = ColumnAs::texts, .format = {}, .mark = ',', .currency = {},
                                       .sheet = m.sheet},
                             m.rows));
    return slots;
}

// Whether the texts row `row` gives its operation are taken as they are, so that a preview
// may leave them out: nothing the file's text rules drop or refuse.
bool texts_as_is(const TextSlots& slots, std::size_t row, const Cells& cells) {
    for (const auto& [column, slot] : slots.columns) {
        // For a text column this mark is itself the answer: the cell was found to be taken as it
        // is.
        if (slot.kept && slot.kept->cells[row] == CellRead::read) continue;
        if (!taken_as_is(cell_at(cells, column))) return false;
        // Marked one cell at a time, so the marks made before a later column fails the test still
        // hold.
        if (slot.made) slot.made->cells[row] = CellRead::read;
    }
    return true;
}

// A row's operation and the account and currency it belongs to.
struct RowOperation {
    // `account` may point into `digits`, which the next row's mapping overwrites, so it has to be
    // used or copied before then.
    statement::ParsedOperation op;
    std::string_view account;  // into the row, the profile or the caller's digits
    std::string currency;
    const AmountSlots* slots = nullptr;  // the amount columns' for that currency
};

// Row `i`'s operation; without `texts`, its description, document number and card left out.
Result<RowOperation> row_operation(const Mapping& m, const ColumnSlot& dates, AmountSlots& amounts, std::size_t i,
                                   const Cells& cells, const RowName& where, std::string& digits, bool texts) {
    const Profile& profile = m.profile;
    const ProfileColumns& c = profile.columns;
    // The first refusal ends the mapping. The order is day, currency, amount, booking day,
    // account, then the operation's own currency and amount, each worded with the row's name from
    // `where`.
    Result<CellDay> date = day_at(dates, i, cell_at(cells, c.date), profile.date_format, m.sheet);
    if (!date) return at(where(i), date.failure());
    // A currency set in the profile wins over the currency column, which is then not read at all;
    // roubles are the last resort when neither gives one.
    std::string currency = profile.currency.value_or("");
    if (currency.empty() && c.currency && !cell_at(cells, c.currency).empty()) {
        Result<std::string> code = currency_code(cell_at(cells, c.currency));
        if (!code) return at(where(i), code.failure());
        currency = std::move(*code);
    }
    if (currency.empty()) currency = "RUB";
    // Asked for only now because the slots are keyed by the currency just settled.
    const AmountSlots& slots = amount_slots(m, amounts, currency);
    Result<Decimal> amount = amount_of(m, slots, i, cells, currency);
    if (!amount) return at(where(i), amount.failure());

    std::string description;
    if (texts) {
        for (const std::uint32_t column : c.description) {
            const std::string_view text = cell_at(cells, column);
            // Empty cells add no blank: "Оплата", "" and "счёт 5" give "Оплата счёт 5".
            if (text.empty()) continue;
            if (!description.empty()) description.push_back(' ');
            description.append(text);
        }
    }
    // `currency` is moved from here: below this line only row.currency may be read.
    RowOperation row{statement::new_operation(date->day, *amount, std::move(description)), {}, std::move(currency), &slots};
    statement::ParsedOperation& op = row.op;
    op.time = std::move(date->time);
    // A filled time column overrides a time found in the date cell. Its text is taken without
    // parsing.
    if (c.time && !cell_at(cells, c.time).empty()) op.time = std::string(cell_at(cells, c.time));
    if (c.book_date && !cell_at(cells, c.book_date).empty()) {
        // Parsed afresh in each mapping, as this column has no slot; a time after the day is
        // dropped.
        Result<CellDay> booked = day_in(cell_at(cells, c.book_date), profile.date_format, m.sheet);
        if (!booked) return at(where(i), booked.failure());
        op.book_date = booked->day;
    }
    if (texts && c.id && !cell_at(cells, c.id).empty()) op.doc_id = std::string(cell_at(cells, c.id));
    if (texts && c.card && !cell_at(cells, c.card).empty()) op.card = std::string(cell_at(cells, c.card));

    std::string_view account;
    if (const std::string_view named = cell_at(cells, c.account); !named.empty()) {
        // Numbers are often printed in groups, so blanks inside the cell are removed before the
        // test for twenty digits. The string is the caller's, which keeps the view set below good
        // after this function returns.
        digits = unicode::strip_whitespace(named);
        if (is_account_number(digits)) {
            account = digits;
        } else if (texts && !op.card) {
            // Text that is not an account number is kept as the card unless the card column gave
            // one. The account itself then comes from the profile.
            op.card = std::string(named);
        }
    }
    if (account.empty() && profile.account_number) account = *profile.account_number;
    if (account.empty())
        return fail(::fmt::format("{} нет номера счёта: укажите его в разметке", where(i)));
    row.account = account;

    if (c.op_currency && !cell_at(cells, c.op_currency).empty()) {
        Result<std::string> code = currency_code(cell_at(cells, c.op_currency));
        if (!code) return at(where(i), code.failure());
        // The original amount matters only when the currencies differ. A 100 USD purchase on a
        // rouble account gets both fields, while for a rouble one the amount cell is not even
        // read.
        if (*code != row.currency) {
            op.op_currency = *code;
            Result<Decimal> original = amount_in(cell_at(cells, c.op_amount), m.mark, m.sheet, *code);
            if (!original) return at(where(i), original.failure());
            // Stored without its sign, whatever the file prints.
            op.op_amount = original->abs();
        }
    }
    return row;
}

Result<Decimal> cell_amount(const Table& table, const ProfileCell& cell, char mark, std::string_view currency) {
    // `cell` must be set. A row or column outside the table gives an empty text, which goes
    // through the parser like any other cell, so a misplaced cell is not an out-of-range read.
    const std::vector<std::string_view> cells =
        cell->first < table.rows.size() ? cells_of(table.rows[cell->first]) : std::vector<std::string_view>{};
    const std::string_view text = cell->second < cells.size() ? cells[cell->second] : std::string_view{};
    Result<Decimal> amount = amount_in(text, mark, table.kind == FileKind::xlsx, currency);
    // Rows are counted from 0 in the profile and from 1 in messages.
    if (!amount) return in_row(cell->first + 1, amount.failure());
    return amount;
}

// The first day a cell holds, or the last (a period cell may hold both ends:
// "01.02.2024 - 29.02.2024").
Result<std::optional<Day>> cell_day(const Table& table, const ProfileCell& cell, std::string_view format, bool last) {
    // No cell named is not a failure: the period then comes from the operations' days.
    if (!cell) return std::optional<Day>();
    const std::vector<std::string_view> cells =
        cell->first < table.rows.size() ? cells_of(table.rows[cell->first]) : std::vector<std::string_view>{};
    const std::string_view text = cell->second < cells.size() ? cells[cell->second] : std::string_view{};
    std::optional<Day> found;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Ten bytes, a date with a four-digit year, are tried before eight, one with two digits.
        // The shorter window first could take "01.02.20" out of "01.02.2024".
        for (std::size_t size : {std::size_t{10}, std::size_t{8}}) {
            if (at + size > text.size()) continue;
            // A window whose tail reads as a time is not a bare date and is passed over.
            if (Result<CellDay> day = day_in(text.substr(at, size), format, table.kind == FileKind::xlsx); day && !day->time) {
                found = day->day;
                if (!last) return found;
                // Goes on after the date found. In "01.02.2024 - 29.02.2024" the first sets `at`
                // to 9, the loop's step makes it 10, and the second date, found at 13, replaces
                // the first. The break leaves only the loop over sizes.
                at += size - 1;
                break;
            }
        }
    }
    if (found) return found;
    return fail(::fmt::format("в строке {}: не дата «{}»", cell->first + 1, unicode::first_chars(text, 40)));
}

// `currency` is the statement's, as its rows gave it: a mark beside a total may name only it.
Result<Printed> printed_totals(const Table& table, const Profile& profile, char mark, std::string_view currency) {
    Printed printed;
    // Set even when the profile names no totals at all.
    printed.picked = true;
    const ProfileTotals& t = profile.totals;
    if (t.opening) {
        KRV_TRY(printed.opening, cell_amount(table, t.opening, mark, currency));
    }
    if (t.closing) {
        KRV_TRY(printed.closing, cell_amount(table, t.closing, mark, currency));
    }
    // Turnovers are kept without a sign, so spending printed as "-500,00" equals "500,00". The
    // balances above keep theirs, since a balance can be below zero.
    if (t.income) {
        KRV_TRY(const Decimal income, cell_amount(table, t.income, mark, currency));
        printed.income = income.abs();
    }
    if (t.spending) {
        KRV_TRY(const Decimal spending, cell_amount(table, t.spending, mark, currency));
        printed.spending = spending.abs();
    }
    return printed;
}

}  // namespace

std::string table_row_name(std::size_t index) { return ::fmt::format("в строке {}", index + 1); }

Result<ProfileRows> profile_rows(const Table& table, std::size_t first, const Profile& profile, const RowName& where,
                                 std::vector<std::string>* let_go, const PreviewMapping* preview) {
    // Rows let go between two returns of their pages to the system.
    constexpr std::size_t kGiveBackRows = std::size_t{1} << 16;
    // Only a preview shares parsed columns; without one, the date and amount slots stay empty and
    // each cell is parsed directly.
    ColumnReads* reads = preview ? preview->reads : nullptr;
    const Mapping m = mapping_of(table, profile, reads);
    const ProfileColumns& c = profile.columns;
    const ColumnSlot dates = dates_slot(m);
    AmountSlots amounts;
    const TextSlots texts = preview ? text_slots(m) : TextSlots{};
    // A row wider than the header is refused below; a shorter one is allowed, its absent cells
    // reading as empty.
    const std::size_t width = profile.header.size();

    ProfileRows out;
    std::vector<AccountRows>& parts = out.accounts;
    // Holds places in `parts`, not pointers, as the list may move when it grows. Accounts stay in
    // the order they first appear in the file, and std::less<> allows a lookup by view without
    // building a string.
    std::map<std::string, std::size_t, std::less<>> part_of;
    Cells cells;         // the row's, its room kept from row to row
    std::string digits;  // an account column's number, spaces taken out
    // A table's totals row ends its operations; a PDF's end texts are met on its lines.
    const std::vector<std::string> ends =
        profile.format == "pdf" ? std::vector<std::string>{} : folded_all(profile.end.value_or(std::vector<std::string>{}));
    for (std::size_t i = first; i < table.rows.size(); ++i) {
        // The row before is mapped: nothing points into it any more.
        if (let_go && i > first) {
            // Swapping with an empty string gives the row's memory back, where clear() could keep
            // it. Done at the top of the loop so that rows passed over with `continue` are freed
            // too. The list keeps its length, so indices stay right.
            std::string().swap((*let_go)[i - 1]);
            if ((i - first) % kGiveBackRows == 0) memory::give_back_free_pages();
        }
        cells_of(table.rows[i], cells);
        // Before the width check, so a blank row with extra delimiters is passed over and not
        // refused.
        if (std::all_of(cells.begin(), cells.end(), [](std::string_view cell) { return unicode::trim(cell).empty(); }))
            continue;
        // Also before the width check: a totals row may have any number of cells. The rows after
        // it are not read.
        if (ends_operations(cells, ends)) break;
        if (cells.size() > width)
            return fail(::fmt::format("{} ячеек больше, чем в заголовке ({} из {})", where(i), cells.size(), width));
        if (c.status) {
            const std::string_view status = cell_at(cells, c.status);
            // These rows are counted but not parsed, so a bad date or amount in one of them does
            // not refuse the file. A status in both lists counts as skipped.
            if (listed(status, m.skip)) {
                ++out.skipped;
                continue;
            }
            if (listed(status, m.pending)) {
                ++out.pending;
                continue;
            }
        }
        // In a preview, a row with a text that the file's rules would change or refuse is still
        // mapped whole, so that take_file_texts meets it and the preview gives the same refusal as
        // an import.
        const bool whole = !preview || !texts_as_is(texts, i, cells);
        KRV_TRY(RowOperation row, row_operation(m, dates, amounts, i, cells, where, digits, whole));
        const std::string_view account = row.account;
        const std::string& currency = row.currency;

        auto found = part_of.find(account);
        if (found == part_of.end()) {
            found = part_of.emplace(std::string(account), parts.size()).first;
            AccountRows& part = parts.emplace_back();
            part.statement.bank = std::string(statement::bank_id::file);
            part.statement.bank_name = profile.bank;
            part.statement.contract = std::string(account);
            part.statement.currency = currency;
            // Present for every account or for none, as the profile either names a balance column
            // or does not.
            if (c.balance) part.balances.emplace();
            // Most files hold one account: its rows are kept without regrowing a long file's list.
            if (parts.size() == 1) {
                // This row and all after it: the most operations the account can still get, so its
                // lists are not moved while they fill. Later accounts grow as needed, since
                // reserving as much for each would multiply the memory.
                const std::size_t left = table.rows.size() - i;
                part.statement.operations.reserve(left);
                memory::advise_huge_pages(part.statement.operations.data(),
                                          left * sizeof(statement::ParsedOperation));
                if (part.balances) {
                    part.balances->balances.reserve(left);
                    part.balances->rows.reserve(left);
                }
                if (preview) part.rows.reserve(left);
            }
        }
        AccountRows& part = parts[found->second];
        // The first row of an account sets its currency, and a later row in another one refuses
        // the file. The message shows only the last four characters of the account.
        if (part.statement.currency != currency)
            return fail(::fmt::format("{} валюта {}, а у счёта …{} уже {}", where(i), currency,
                                      account.substr(account.size() > 4 ? account.size() - 4 : 0),
                                      part.statement.currency));
        if (part.balances) {
            // Read through the slots of this row's own currency, which row_operation has already
            // settled.
            Result<Decimal> balance = amount_at(row.slots->balance, i, cell_at(cells, c.balance), m.mark, m.sheet, currency);
            if (!balance) return at(where(i), balance.failure());
            part.balances->balances.push_back(*balance);
            // Counted from 1, as people number rows.
            part.balances->rows.push_back(i + 1);
        }
        // Counted from 0, unlike the balances' rows above: an index for finding the row again. It
        // must stay in step with the operations, one entry for each.
        if (preview) part.rows.push_back(i);
        part.statement.operations.push_back(std::move(row.op));
    }
    // Also reached when every row was skipped or pending.
    if (parts.empty()) return fail("в файле нет проведённых операций");
    return out;
}

Result<FileStatements> climbed_statements(ProfileRows rows, const FileFigures& figures, const ImportChoices& choices,
                                          std::vector<std::vector<std::size_t>>* rows_of) {
    std::vector<AccountRows>& parts = rows.accounts;
    const Printed& printed = figures.printed;
    // One set of totals or typed balances cannot be shared out among several accounts, so both
    // cases are refused before any statement is worked on.
    if (parts.size() > 1 && figures.named) return fail("итоги над таблицей относятся к одному счёту, а в файле их несколько");
    if (parts.size() > 1 && choices.balances) return fail("остатки вводятся для одного счёта, а в файле их несколько");

    FileStatements out;
    out.skipped = rows.skipped;
    out.pending = rows.pending;
    for (AccountRows& part : parts) {
        statement::Statement& st = part.statement;
        std::vector<std::size_t> order;
        KRV_CHECK(climb(st, printed, part.balances, choices, rows_of ? &order : nullptr));
        // When climb reorders the operations, their rows must follow. `order` holds earlier
        // places: rows 5, 6, 7 with the order 2, 0, 1 become 7, 5, 6.
        if (!order.empty()) {
            std::vector<std::size_t> ordered;
            ordered.reserve(order.size());
            for (const std::size_t i : order) ordered.push_back(part.rows[i]);
            part.rows = std::move(ordered);
        }
        // A file that lists the newest day first is turned around; when the first and last days
        // are equal the order is left alone. front() and back() are there to call because
        // profile_rows makes an account only for a row whose operation joins it.
        if (statement::operation_day(st.operations.front()) > statement::operation_day(st.operations.back())) {
            std::reverse(st.operations.begin(), st.operations.end());
            // Empty unless a preview is being made, and then reversing does nothing.
            std::reverse(part.rows.begin(), part.rows.end());
        }
        Day first = statement::operation_day(st.operations.front());
        Day last = first;
        // All operations are looked at, as days in the middle may lie outside those at the two
        // ends.
        for (const statement::ParsedOperation& op : st.operations) {
            first = std::min(first, statement::operation_day(op));
            last = std::max(last, statement::operation_day(op));
        }
        st.period_from = figures.from.value_or(first);
        st.period_to = figures.to.value_or(last);
        // A period named by the file wins over the operations' days but has to cover them: with a
        // period to 29.02.2024, an operation of 01.03.2024 refuses the file.
        if (st.period_from > first || st.period_to < last)
            return fail(::fmt::format("операции с {} по {} выходят за период файла", day::dotted(first), day::dotted(last)));
        out.statements.push_back(std::move(st));
        if (rows_of) rows_of->push_back(std::move(part.rows));
    }
    return out;
}

Status amounts_at_kopecks(FileStatements& file) {
    for (statement::Statement& st : file.statements) {
        for (statement::ParsedOperation& op : st.operations) {
            // Changed in place, so a failure partway leaves some amounts rescaled; checked_file
            // then drops the whole file.
            KRV_TRY(op.amount, op.amount.rescale(2));
            if (op.op_amount) {
                KRV_TRY(op.op_amount, op.op_amount->rescale(2));
            }
        }
    }
    return {};
}

Result<FileStatements> csv_statements(const Table& table, const Profile& profile, const ImportChoices& choices,
                                      std::vector<std::string>* let_go, const PreviewMapping* preview) {
    const char mark = profile.decimal_mark == "." ? '.' : ',';
    if (profile.header_row >= table.rows.size())
        return fail(::fmt::format("в файле нет строки заголовка {}", profile.header_row + 1));
    std::vector<std::string> header;
    for (const std::string_view cell : cells_of(table.rows[profile.header_row])) header.emplace_back(cell);
    // Both signatures are built with the profile's format and delimiter, so only the header's
    // cells can make them differ. Without this check, the profile's column numbers could be
    // applied to another layout and pick the wrong cells.
    if (header_signature(profile.format, profile.delimiter.value_or(""), header) !=
        header_signature(profile.format, profile.delimiter.value_or(""), profile.header))
        return fail(::fmt::format("заголовок в строке {} не тот, что в разметке «{}»", profile.header_row + 1, profile.name));

    // With `let_go`, the rows mapped here are emptied on the way, so after this call only the
    // header and the rows above it may be counted on.
    KRV_TRY(ProfileRows rows, profile_rows(table, profile.header_row + 1, profile, table_row_name, let_go, preview));
    const ProfileTotals& t = profile.totals;
    FileFigures figures;
    figures.named = t.opening || t.closing || t.income || t.spending || t.period_from || t.period_to;
    // Totals of several accounts are refused before they are read; they stand above the
    // header, in rows the mapping keeps.
    if (rows.accounts.size() == 1) {
        // Read after the rows because the currency allowed beside a total is the one they gave.
        // With several accounts nothing is read, and `named` alone makes climbed_statements
        // refuse.
        KRV_TRY(figures.printed, printed_totals(table, profile, mark, rows.accounts.front().statement.currency));
        KRV_TRY(figures.from, cell_day(table, t.period_from, profile.date_format, false));
        // The last date in its cell, so one cell holding both ends of the period can serve as
        // start and end.
        KRV_TRY(figures.to, cell_day(table, t.period_to, profile.date_format, true));
    }
    if (!preview) return climbed_statements(std::move(rows), figures, choices);
    std::vector<std::vector<std::size_t>> rows_of;
    KRV_TRY(FileStatements file, climbed_statements(std::move(rows), figures, choices, &rows_of));
    // The operations shown, mapped whole from their rows as the import maps them.
    const Mapping m = mapping_of(table, profile, nullptr);
    AmountSlots amounts;
    Cells cells;
    std::string digits;
    for (std::size_t s = 0; s < file.statements.size(); ++s) {
        std::vector<statement::ParsedOperation>& ops = file.statements[s].operations;
        for (std::size_t k = 0; k < ops.size() && k < preview->shown; ++k) {
            // The row lists went through the same reordering as the operations, so place k is the
            // same operation in both.
            const std::size_t i = rows_of[s][k];
            cells_of(table.rows[i], cells);
            KRV_TRY(RowOperation row, row_operation(m, {}, amounts, i, cells, table_row_name, digits, true));
            ops[k] = std::move(row.op);
        }
    }
    return file;
}

namespace {

Result<FileStatements> mapped_file(const Table& table, const Profile* profile, const ImportChoices& choices,
                                   std::vector<std::string>* let_go = nullptr, const PreviewMapping* preview = nullptr) {
    // The kind is tested before the profile, which may therefore be null for exchange and OFX
    // tables. Neither of these uses `preview`.
    if (table.kind == FileKind::exchange) return exchange_statements(table, choices);
    if (table.kind == FileKind::ofx) {
        KRV_TRY(const OfxFile file, ofx_of_table(table, let_go));
        return ofx_statements(file, choices);
    }
    if (!profile) return fail("для файла нет разметки столбцов");
    return csv_statements(table, *profile, choices, let_go, preview);
}

// Takes the mapping's result whole, so both overloads of file_statements end in the same steps; a
// refusal from the mapping is passed on as it came.
Result<FileStatements> checked_file(Result<FileStatements> mapped) {
    KRV_TRY(FileStatements file, std::move(mapped));
    KRV_CHECK(take_file_texts(file));
    KRV_CHECK(amounts_at_kopecks(file));
    return file;
}

}  // namespace

Result<FileStatements> file_statements(const Table& table, const Profile* profile, const ImportChoices& choices,
                                       const PreviewMapping* preview) {
    return checked_file(mapped_file(table, profile, choices, nullptr, preview));
}

Result<FileStatements> file_statements(Table&& table, const Profile* profile, const ImportChoices& choices) {
    // The same rows seen two ways: read as const here, and emptied through the pointer passed
    // below. The caller's table has lost its mapped rows afterwards, so this overload offers no
    // preview.
    const Table& read = table;
    return checked_file(mapped_file(read, profile, choices, &table.rows));
}

}  // namespace korvelin::bankfiles
