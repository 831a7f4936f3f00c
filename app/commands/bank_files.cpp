#include "commands/bank_files.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "bankfiles/file_statements.hpp"
#include "bankfiles/header_guess.hpp"
#include "bankfiles/profile.hpp"
#include "bankfiles/profile_store.hpp"
#include "bankfiles/statement_kind.hpp"
#include "commands/amount.hpp"
#include "commands/kept_files.hpp"
#include "commands/pdf_preview.hpp"
#include "import/bank_file.hpp"
#include "import/inbox_name.hpp"
#include "import/joined.hpp"
#include "import/statement_check.hpp"
#include "notation/day.hpp"
#include "notation/money.hpp"
#include "pdf/statement_size.hpp"
#include "state/app_state.hpp"
#include "state/own_write.hpp"
#include "statement/kopecks.hpp"
#include "store/query.hpp"
#include "view/accounts.hpp"

namespace korvelin::commands {
namespace {

constexpr std::size_t kPreviewRows = 50;
constexpr std::size_t kPreviewOperations = 20;
// The sheets of a workbook looked through for its table: a summary or two come before it,
// never hundreds.
constexpr std::size_t kSheetsLookedThrough = 16;
// The account a file that names none is previewed under, never shown or stored.
constexpr std::string_view kNoAccount = "00000000000000000000";

}  // namespace

records::StatementPreview statement_preview(const statement::Statement& st, const bankfiles::FileStatements& file) {
    records::StatementPreview out;
    out.account_number = st.contract;
    out.currency = st.currency;
    out.period_from = notation::day_text(st.period_from);
    out.period_to = notation::day_text(st.period_to);
    if (st.opening) out.opening = notation::money_text(*st.opening);
    if (st.closing) out.closing = notation::money_text(*st.closing);
    out.level = std::string(statement::level_name(st.level));
    out.operations = st.operations.size();
    out.skipped = file.skipped;
    out.pending = file.pending;
    for (std::size_t i = 0; i < st.operations.size() && i < kPreviewOperations; ++i) {
        const statement::ParsedOperation& op = st.operations[i];
        out.first.push_back({notation::day_text(op.date), notation::money_text(op.amount), op.description});
    }
    return out;
}

bool show_statements(Result<bankfiles::FileStatements> mapped, store::Connection& db, records::FilePreview& out) {
    if (!mapped) {
        out.problems.push_back(mapped.error());
        return false;
    }
    // The level, opening and closing the import would store: the account's part of the ladder too.
    if (Status settled = import::join_closings(*mapped, db, {}); !settled) {
        out.problems.push_back(settled.error());
        return false;
    }
    out.statement = statement_preview(mapped->statements.front(), *mapped);
    if (mapped->statements.size() > 1)
        out.problems.push_back(::fmt::format("в файле {} счёта: каждый станет своей выпиской", mapped->statements.size()));
    return true;
}

namespace {

// The encoding and the delimiter a table was read in, as the preview names them: a
// spreadsheet has neither, an exchange or OFX file no delimiter.
std::string encoding_of(const bankfiles::Table& table) {
    return table.kind == bankfiles::FileKind::xlsx ? std::string() : std::string(bankfiles::encoding_name(table.encoding));
}
std::string delimiter_of(const bankfiles::Table& table) {
    return table.kind == bankfiles::FileKind::csv ? std::string(1, table.delimiter) : std::string();
}

// The first rows of a table file as read, for the screen that maps its columns.
void shown_rows(const bankfiles::Table& table, records::FilePreview& out) {
    if (!bankfiles::needs_profile(table.kind)) return;
    for (std::size_t i = 0; i < table.rows.size() && i < kPreviewRows; ++i) {
        auto& row = out.rows.emplace_back();
        for (const std::string_view cell : bankfiles::cells_of(table.rows[i])) row.emplace_back(cell);
    }
}

// A workbook whose first sheet is no statement (a summary before the operations) opens on
// the first sheet whose rows give a header with a day and an amount, else stays on the first.
// A sheet that cannot be read is passed over: the first one's reading stands.
void open_on_statement_sheet(const ReadSharedTable& read, const std::filesystem::path& path, std::string_view bytes,
                             SharedTable& table) {
    if (table->kind != bankfiles::FileKind::xlsx || bankfiles::has_statement_header(*table)) return;
    const std::vector<std::string> sheets = table->sheets;
    for (std::size_t i = 0; i < sheets.size() && i < kSheetsLookedThrough; ++i) {
        if (sheets[i] == table->sheet) continue;
        Result<SharedTable> other = read({path, bytes, bankfiles::TableRequest{.encoding = {}, .delimiter = {}, .sheet = sheets[i]}});
        if (other && bankfiles::has_statement_header(**other)) {
            table = std::move(*other);
            return;
        }
    }
}

// The preview of a file already read: its rows, matching profiles and statement.
// `key` names the kept file the table is of, whose parsed columns the mapping may use.
Result<records::FilePreview> preview_of(const App& app, const ReadSharedTable& read, const std::string& key,
                                        const std::filesystem::path& path, std::string_view bytes,
                                        const std::optional<records::FileProfile>& sent) {
    if (!read) return fail("файлы этого вида здесь не читаются");
    std::optional<bankfiles::Profile> profile;
    if (sent) {
        // The screen's profile as it would be saved: checked first, its own problems told.
        Result<bankfiles::Profile> checked = bankfiles::checked_profile(*sent);
        if (!checked) {
            // Read as the screen asks (its encoding, delimiter or sheet): the rows stay in
            // sight while the mapping is being made.
            records::FilePreview refused;
            KRV_TRY(const SharedTable table, read({path, bytes, import::profile_request(*sent)}));
            refused.format = std::string(bankfiles::kind_name(table->kind));
            refused.encoding = encoding_of(*table);
            refused.delimiter = delimiter_of(*table);
            refused.sheets = table->sheets;
            refused.sheet = table->sheet;
            shown_rows(*table, refused);
            refused.problems.push_back(checked.error());
            return refused;
        }
        profile = std::move(*checked);
    }
    KRV_TRY(SharedTable table, read({path, bytes, profile ? import::profile_request(*profile) : bankfiles::TableRequest{}}));
    if (!profile) open_on_statement_sheet(read, path, bytes, table);
    KRV_TRY(store::Connection db, context::open_read(app.context));
    KRV_TRY(const std::vector<bankfiles::Profile> saved, bankfiles::load_profiles(db));
    const bankfiles::ReadTable read_copy = [&read](const bankfiles::TableFile& file) -> Result<bankfiles::Table> {
        KRV_TRY(const SharedTable other, read(file));
        return *other;
    };
    KRV_TRY(const std::vector<import::ProfileMatch> matching,
            import::matching_profiles({path, bytes, {}}, *table, saved, read_copy));

    records::FilePreview out;
    out.format = std::string(bankfiles::kind_name(table->kind));
    out.encoding = encoding_of(*table);
    out.delimiter = delimiter_of(*table);
    out.sheets = table->sheets;
    out.sheet = table->sheet;
    for (const import::ProfileMatch& match : matching) out.profiles.push_back(match.profile.name);
    shown_rows(*table, out);
    if (!profile && matching.size() == 1) {
        profile = matching.front().profile;
        const bankfiles::TableRequest request = matching.front().request;
        if (bankfiles::reads_otherwise(request, *table)) {
            KRV_TRY(table, read({path, bytes, request}));
        }
    }
    if (!bankfiles::needs_profile(table->kind)) profile.reset();
    if (profile && profile->format != bankfiles::kind_name(table->kind)) {
        out.problems.push_back(::fmt::format("разметка «{}» — для файлов другого вида", profile->name));
        return out;
    }
    if (profile && profile->header_row < table->rows.size()) {
        std::vector<std::string> header;
        for (const std::string_view cell : bankfiles::cells_of(table->rows[profile->header_row])) header.emplace_back(cell);
        out.header = std::move(header);
    }
    if (bankfiles::needs_profile(table->kind) && !profile) {
        out.problems.push_back(matching.empty() ? "для файла нет разметки столбцов" : "подходят несколько разметок");
        return out;
    }
    // A file that names no account is still read for what it would store: the number is asked
    // for beside that, a property of the whole file pinned on none of its rows.
    const bool no_account = profile && !profile->columns.account && !profile->account_number;
    if (no_account) profile->account_number = std::string(kNoAccount);
    // A file that names no account is one account's: no problem of several comes beside the number's.
    // The columns parsed by earlier previews of this table, the ones parsed now kept for the next.
    bankfiles::ColumnReads reads{.kept = app.kept_files->columns(key, *table), .made = {}};
    const bankfiles::PreviewMapping lean{.reads = &reads, .shown = kPreviewOperations};
    Result<bankfiles::FileStatements> mapped = bankfiles::file_statements(*table, profile ? &*profile : nullptr, {}, &lean);
    if (!reads.made.empty()) app.kept_files->keep_columns(key, *table, std::move(reads.made));
    if (!show_statements(std::move(mapped), db, out)) return out;
    if (no_account) {
        out.statement->account_number.clear();
        out.problems.push_back("укажите номер счёта: в файле его нет");
    }
    return out;
}

// A PDF's preview from its reading kept with the file, read now when there is none.
Result<records::FilePreview> kept_pdf_preview(const App& app, const std::string& key, const std::filesystem::path& path,
                                              std::string_view bytes, const std::optional<records::FileProfile>& sent) {
    std::shared_ptr<const parsers::PdfReading> reading = app.kept_files->pdf(key);
    if (!reading) {
        KRV_TRY(parsers::PdfReading read, parsers::read_pdf_bytes(bytes, path, app.context.read_pdf, true));
        reading = std::make_shared<const parsers::PdfReading>(std::move(read));
        app.kept_files->keep_pdf(key, reading);
    }
    return pdf_preview(app, path, *reading, sent);
}

}  // namespace

Result<records::FilePreview> file_preview(const App& app, records::FilePreviewArgs args) {
    if (std::optional<std::string> refused = args.refusal()) return fail("команда file_preview: " + *refused);
    KeptFiles& kept = *app.kept_files;
    std::string key;
    if (args.data) {
        if (args.data->size() > pdf::kMaxStatementBytes) {
            const std::string_view bytes(reinterpret_cast<const char*>(args.data->data()), args.data->size());
            records::FilePreview out;
            out.problems.push_back(bankfiles::too_large_refusal(
                bankfiles::statement_kind(bytes), import::plain_file_name(*args.name).value_or("файл")));
            return out;
        }
        key = kept.keep(std::move(*args.name), std::move(*args.data));
    } else {
        key = std::move(*args.file);
    }
    // Held for the whole preview, even if another file's preview drops it meanwhile.
    const std::shared_ptr<const KeptFile> file = kept.find(key);
    if (!file) return fail(std::string(kChooseFileAgain));
    const std::filesystem::path path = import::plain_file_name(file->name).value_or("файл");
    const std::string_view bytes = file->text();
    const bool pdf = bankfiles::statement_kind(bytes) == bankfiles::StatementKind::pdf;
    ReadSharedTable read;
    if (app.context.read_table) read = kept_table_reader(app.kept_files, key, app.context.read_table);
    Result<records::FilePreview> preview =
        pdf ? kept_pdf_preview(app, key, path, bytes, args.profile) : preview_of(app, read, key, path, bytes, args.profile);
    records::FilePreview out;
    if (preview) {
        out = std::move(*preview);
    } else {
        out.problems.push_back(preview.error());
    }
    out.file = std::move(key);
    return out;
}

Result<std::vector<records::FileProfile>> file_profiles(const App& app) {
    KRV_TRY(store::Connection db, context::open_read(app.context));
    return bankfiles::load_profiles(db);
}

Result<records::FileProfile> file_profile_save(const App& app, records::FileProfileSaveArgs args) {
    state::OwnWriteGuard write(app.state);
    KRV_TRY(store::Connection& db, write.open_write(app.context));
    KRV_TRY(auto tx, store::Transaction::begin(db, store::TxBehavior::immediate));
    KRV_TRY(records::FileProfile saved, bankfiles::save_profile(db, std::move(args.profile)));
    KRV_CHECK(tx.commit());
    write.changed();
    return saved;
}

Status file_profile_delete(const App& app, records::FileProfileDeleteArgs args) {
    state::OwnWriteGuard write(app.state);
    KRV_TRY(store::Connection& db, write.open_write(app.context));
    KRV_CHECK(bankfiles::delete_profile(db, args.name));
    write.changed();
    return {};
}

Result<records::StatementRow> statement_check(const App& app, records::StatementCheckArgs args) {
    KRV_TRY(const Decimal opening, read_amount(args.balances.opening));
    KRV_TRY(const Decimal closing, read_amount(args.balances.closing));
    KRV_CHECK(statement::to_kopecks(opening));
    KRV_CHECK(statement::to_kopecks(closing));
    state::OwnWriteGuard write(app.state);
    KRV_TRY(store::Connection& db, write.open_write(app.context));
    KRV_TRY(auto tx, store::Transaction::begin(db, store::TxBehavior::immediate));
    KRV_CHECK(import::check_stored_statement(db, args.id, {opening, closing}));
    KRV_TRY(std::vector<records::StatementRow> row,
            store::query_all(db,
                             "SELECT s.period_from, s.covered_to, s.created, s.file_path, s.opening, s.closing, "
                             "s.imported_at, s.id, s.level, a.bank, a.bank_name "
                             "FROM statement s JOIN account a ON a.folder = s.account WHERE s.id = ?",
                             view::accounts::statement_row, args.id));
    KRV_CHECK(tx.commit());
    write.changed();
    if (row.empty()) return fail("выписки нет");
    return std::move(row.front());
}

}  // namespace korvelin::commands
