/*
 * Builds one bank statement per account section of a 1C exchange file that has already been split
 * into rows and cells. sections_of first sorts the rows into header, sections and documents as
 * plain text fields; exchange_statements then makes the statements, files each document under the
 * accounts it touches, and last hands the printed totals to climb. Those steps depend on their
 * order: documents find their statement through a map filled from the sections, and the totals are
 * matched to statements by index. The first problem found refuses the whole file.
 */
#include <fmt/format.h>

#include <map>

#include "bankfiles/cells.hpp"
#include "bankfiles/file_statements.hpp"
#include "base/unicode.hpp"
#include "statement/bank.hpp"
#include "statement/operation.hpp"

namespace korvelin::bankfiles {
namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

constexpr std::string_view kDayFormat = "ДД.ММ.ГГГГ";

// The row is that of the opening marker, counted from 1. Errors about any field inside name this
// row, not the field's own.
struct Section {
    std::size_t row = 0;
    Fields fields;
};

struct Document {
    std::size_t row = 0;
    Fields fields;
};

// A missing key and a blank value look the same to callers. The view points into `fields`, which
// has to outlive it.
std::string_view value_of(const Fields& fields, std::string_view key) {
    const auto found = fields.find(key);
    return found == fields.end() ? std::string_view{} : unicode::trim(found->second);
}

// Has three outcomes: no value for an absent or blank field, a day, or a failure for text that
// doesn't parse. Whether absence is acceptable is left to the caller.
Result<std::optional<Day>> day_of(const Fields& fields, std::string_view key, std::size_t row) {
    const std::string_view text = value_of(fields, key);
    if (text.empty()) return std::optional<Day>();
    Result<CellDay> day = parse_day(text, kDayFormat);
    if (!day) return fail(::fmt::format("в строке {}: {}: {}", row, key, day.error()));
    return std::optional<Day>(day->day);
}

Result<std::optional<Decimal>> amount_of(const Fields& fields, std::string_view key, std::size_t row) {
    const std::string_view text = value_of(fields, key);
    if (text.empty()) return std::optional<Decimal>();
    // The exchange file's accounts are in roubles: a mark beside a sum may name only them.
    Result<Decimal> amount = parse_amount(text, '.', "RUB");
    if (!amount) return fail(::fmt::format("в строке {}: {}: {}", row, key, amount.error()));
    return std::optional<Decimal>(*amount);
}

// The file's header, its account sections and its documents, as written.
struct Exchange {
    Fields header;
    std::vector<Section> sections;
    std::vector<Document> documents;
};

// Walks the rows as a small state machine. `in` says which kind of block is open and `fields`
// where its keys go; the two have to change together.
Result<Exchange> sections_of(const Table& table) {
    Exchange file;
    enum class In { header, section, document, end } in = In::header;
    Fields* fields = &file.header;
    // Row 0 is skipped, and nothing after КонецФайла is read. Table index 1 is reported as row 2.
    for (std::size_t i = 1; i < table.rows.size() && in != In::end; ++i) {
        const std::size_t row = i + 1;
        const std::vector<std::string_view> cells = cells_of(table.rows[i]);
        if (cells.empty()) continue;
        const std::string_view key = unicode::trim(cells[0]);
        if (key.empty()) continue;
        if (key == "СекцияРасчСчет") {
            if (in != In::header) return fail(::fmt::format("в строке {}: раздел счёта внутри другого раздела", row));
            file.sections.push_back({row, {}});
            // Points into a vector element that a later push_back could move. That is harmless
            // because blocks can't nest: the pointer returns to the header before the next
            // push_back, and is set again right after it.
            fields = &file.sections.back().fields;
            in = In::section;
        } else if (key == "СекцияДокумент") {
            if (in != In::header) return fail(::fmt::format("в строке {}: документ внутри другого раздела", row));
            file.documents.push_back({row, {}});
            fields = &file.documents.back().fields;
            in = In::document;
        } else if (key == "КонецРасчСчет" || key == "КонецДокумента") {
            // The closing marker has to match the open block, so КонецДокумента can't close an
            // account section.
            if (in != (key == "КонецРасчСчет" ? In::section : In::document))
                return fail(::fmt::format("в строке {}: {} без начала раздела", row, key));
            fields = &file.header;
            in = In::header;
        } else if (key == "КонецФайла") {
            in = In::end;
        } else if (cells.size() > 1) {
            // The header names each account once more (РасчСчет=): the sections keep them.
            (*fields)[std::string(key)] = std::string(cells[1]);
        }
    }
    if (in == In::section || in == In::document) return fail("файл обрывается внутри раздела");
    return file;
}

}  // namespace

Result<FileStatements> exchange_statements(const Table& table, const ImportChoices& choices) {
    KRV_TRY(const Exchange file, sections_of(table));
    if (file.sections.empty()) return fail("в файле 1С нет раздела счёта (СекцияРасчСчет)");
    // One set of entered balances can't be shared out among several accounts.
    if (file.sections.size() > 1 && choices.balances) return fail("остатки вводятся для одного счёта, а в файле их несколько");
    // Header fields keep no row of their own, so errors about them name row 1. A missing creation
    // date is accepted.
    KRV_TRY(const std::optional<Day> created, day_of(file.header, "ДатаСоздания", 1));
    KRV_TRY(const std::optional<Day> header_from, day_of(file.header, "ДатаНачала", 1));
    KRV_TRY(const std::optional<Day> header_to, day_of(file.header, "ДатаКонца", 1));

    FileStatements out;
    std::map<std::string, std::size_t, std::less<>> statement_of;
    for (const Section& section : file.sections) {
        // Spaces are stripped here and from the payer and payee below, so an account written in
        // groups still matches.
        const std::string account = unicode::strip_whitespace(value_of(section.fields, "РасчСчет"));
        if (account.empty()) return fail(::fmt::format("в строке {}: в разделе счёта нет номера (РасчСчет)", section.row));
        // Stores the index the statement will get from the emplace_back below, so nothing may be
        // added to out.statements in between. The error shows only the last four characters of the
        // account.
        if (!statement_of.try_emplace(account, out.statements.size()).second)
            return fail(::fmt::format("в строке {}: счёт …{} описан дважды", section.row, account.substr(account.size() > 4 ? account.size() - 4 : 0)));
        statement::Statement& st = out.statements.emplace_back();
        st.bank = std::string(statement::bank_id::file);
        st.bank_name = std::string(kExchangeBankName);
        st.contract = account;
        st.currency = "RUB";
        st.created = created;
        KRV_TRY(const std::optional<Day> from, day_of(section.fields, "ДатаНачала", section.row));
        KRV_TRY(const std::optional<Day> to, day_of(section.fields, "ДатаКонца", section.row));
        // Each end of the period falls back to the header separately: a section may give its own
        // start and take the header's end.
        if (!(from ? from : header_from) || !(to ? to : header_to))
            return fail(::fmt::format("в строке {}: у счёта нет периода (ДатаНачала, ДатаКонца)", section.row));
        st.period_from = from ? *from : *header_from;
        st.period_to = to ? *to : *header_to;
        if (st.period_from > st.period_to) return fail(::fmt::format("в строке {}: период начинается после конца", section.row));
    }

    for (const Document& doc : file.documents) {
        const std::string payer = unicode::strip_whitespace(value_of(doc.fields, "ПлательщикСчет"));
        const std::string payee = unicode::strip_whitespace(value_of(doc.fields, "ПолучательСчет"));
        KRV_TRY(const std::optional<Decimal> sum, amount_of(doc.fields, "Сумма", doc.row));
        KRV_TRY(const std::optional<Day> date, day_of(doc.fields, "Дата", doc.row));
        // Tests for presence, not value: a sum of zero passes.
        if (!sum || !date) return fail(::fmt::format("в строке {}: у документа нет суммы или даты", doc.row));
        bool placed = false;
        // Tries the document from both sides. A transfer between two accounts of the file becomes
        // two operations, an expense for the payer and an income for the payee; with an outside
        // party only one side matches. A blank account matches nothing, since blank section
        // accounts were refused above.
        for (const bool outgoing : {true, false}) {
            const auto found = statement_of.find(outgoing ? payer : payee);
            if (found == statement_of.end()) continue;
            KRV_TRY(const std::optional<Day> booked,
                    day_of(doc.fields, outgoing ? "ДатаСписано" : "ДатаПоступило", doc.row));
            statement::ParsedOperation op = statement::new_operation(
                *date, outgoing ? -sum->abs() : sum->abs(), std::string(value_of(doc.fields, "НазначениеПлатежа")));
            // Without a booking date for this side, the document's own date is used.
            op.book_date = booked.value_or(*date);
            if (const std::string_view number = value_of(doc.fields, "Номер"); !number.empty()) op.doc_id = std::string(number);
            statement::Statement& st = out.statements[found->second];
            const Day day = statement::operation_day(op);
            if (day < st.period_from || day > st.period_to)
                return fail(::fmt::format("в строке {}: документ от {} вне периода счёта", doc.row, day::dotted(day)));
            st.operations.push_back(std::move(op));
            placed = true;
        }
        if (!placed) return fail(::fmt::format("в строке {}: документ не относится ни к одному счёту файла", doc.row));
    }

    // Sections and statements share indexes, as the first loop added exactly one statement per
    // section or returned. Totals missing from the file stay empty in `printed`.
    for (std::size_t i = 0; i < file.sections.size(); ++i) {
        const Section& section = file.sections[i];
        Printed printed;
        KRV_TRY(printed.opening, amount_of(section.fields, "НачальныйОстаток", section.row));
        KRV_TRY(printed.closing, amount_of(section.fields, "КонечныйОстаток", section.row));
        KRV_TRY(printed.income, amount_of(section.fields, "ВсегоПоступило", section.row));
        KRV_TRY(printed.spending, amount_of(section.fields, "ВсегоСписано", section.row));
        KRV_CHECK(climb(out.statements[i], printed, std::nullopt, choices));
    }
    return out;
}

}  // namespace korvelin::bankfiles
