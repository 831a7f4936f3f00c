#include "import/inbox_import.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <system_error>
#include <variant>
#include <vector>

#include "base/file_read.hpp"
#include "base/sha256.hpp"
#include "bankfiles/profile_store.hpp"
#include "bankfiles/statement_kind.hpp"
#include "import/bank_file.hpp"
#include "import/filing.hpp"
#include "statement/bank.hpp"
#include "import/inbox.hpp"
#include "pdf/statement_size.hpp"
#include "import/inbox_name.hpp"
#include "import/joined.hpp"
#include "import/kept_statements.hpp"
#include "import/pipeline.hpp"
#include "import/reply.hpp"
#include "import/unknown_contract.hpp"
#include "parsers/format.hpp"
#include "records/edit.hpp"
#include "registry/registry.hpp"
#include "store/registry.hpp"
#include "store/query.hpp"
#include "store/registry_lookup.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "store/undo.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;

// The level the statement stored under `key` (its file's digest) holds.
Result<statement::Level> stored_level(store::Connection& db, const std::string& key) {
    KRV_TRY(const auto rows, (store::query_rows<std::string>(db, "SELECT level FROM statement WHERE file_sha256 = ?", key)));
    if (rows.empty()) return statement::Level::printed;
    return statement::level_named(std::get<0>(rows.front())).value_or(statement::Level::none);
}

// How one import under the write lock ended.
struct Attempt {
    Result<ImportOutcome> outcome = fail("");
    // The lock, the adoption's contract or the registry failed: the import was not
    // tried and the message is the reply's as it is.
    bool before_import = false;
    std::optional<registry::Registry> registry;  // as the import saw it
    std::optional<records::UnknownContract> unknown;  // a statement's contract no account holds
};

// One import under one write lock, all or nothing: an adoption's contract first (unless
// the registry already holds it), then the registry read and every statement's contract
// looked up (one still unknown stops the import, described; a bank file's into a contract
// fed by the nine banks' PDFs is refused), each statement stored through the one writer
// and the bytes read written in their place once, under the first statement's account,
// all before the commit, so that whatever fails leaves no contract, no row and no file
// behind. A file of several statements keys the others' rows by its digest and their
// contract. The file's inbox name goes only after the commit: a crash in between leaves
// it to import again as known.
Attempt import_under_lock(store::Connection& db, const ReadStatementFile& file, const std::string& sha256,
                          std::span<const statement::Statement> statements,
                          const std::optional<records::edit::AddContract>& adoption, const Effects& effects) {
    Attempt attempt;
    const auto stop_before = [&](std::string message) {
        attempt.outcome = fail(std::move(message));
        attempt.before_import = true;
        return std::move(attempt);
    };
    auto tx = store::Transaction::begin(db, store::TxBehavior::immediate);
    if (!tx) return stop_before(std::move(tx).error());
    if (adoption) {
        auto holder = store::registry::contract_account(db, adoption->number);
        if (!holder) return stop_before(std::move(holder).error());
        if (!*holder) {
            auto filed = store::undo::apply_within(db, records::Edit{*adoption});
            if (!filed) return stop_before(std::move(filed).error());
        }
    }
    auto registry = store::registry::load(db);
    if (!registry) return stop_before(std::move(registry).error());
    attempt.registry = std::move(*registry);

    for (const statement::Statement& st : statements) {
        const auto held = attempt.registry->contracts.find(st.contract);
        if (held == attempt.registry->contracts.end()) {
            attempt.unknown = describe_unknown_contract(st, *attempt.registry);
            attempt.outcome = fail("договора нет в справочнике");
            // An adoption's contract is kept: a file's next account is adopted next.
            if (adoption) (void)tx->commit();
            return attempt;
        }
        if (!statement::find_bank_identity(st.bank) && statement::find_bank_identity(held->second.bank)) {
            attempt.outcome = fail(::fmt::format(
                "{}: счёт …{} ведётся по выпискам банка {}: два источника спорили бы за каждый день",
                file.path.filename().string(), contract_tail(st.contract), statement::bank_display_name(held->second.bank)));
            return attempt;
        }
    }

    std::optional<StoredStatement> first;
    std::uint64_t added = 0;
    std::uint64_t replaced = 0;
    bool known = true;
    statement::Level lowest = statement::Level::printed;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const std::string key = i == 0 ? sha256 : sha256 + "/" + statements[i].contract;
        auto stored = store_parsed_statement(file.path, key, statements[i], *attempt.registry, db, effects);
        if (!stored) {
            attempt.outcome = fail(by_file_name(std::move(stored).error(), file.path));  // the guard rolls everything back
            return attempt;
        }
        added += stored->saved.added;
        replaced += stored->saved.replaced;
        if (stored->saved.state == store::import::SaveState::known_file) {
            // A file stored before answers the level its statement holds now.
            auto level = stored_level(db, key);
            if (!level) {
                attempt.outcome = fail(std::move(level).error());
                return attempt;
            }
            stored->level = *level;
        } else {
            known = false;
        }
        lowest = std::max(lowest, stored->level);
        if (i == 0) first = std::move(*stored);
    }
    if (!first) {
        attempt.outcome = fail("в файле нет выписки");
        return attempt;
    }
    // Statements of these accounts that waited for their base are joined now.
    std::uint64_t raised = 0;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        auto joined = join_waiting(db, statements[i].contract);
        if (!joined) {
            attempt.outcome = fail(std::move(joined).error());
            return attempt;
        }
        raised += *joined;
    }
    auto placement = place_statement_copy(file, *first, db, effects);
    if (!placement) {
        attempt.outcome = fail(std::move(placement).error());  // the guard rolls everything back
        return attempt;
    }
    // Every statement of the file points at the one original.
    if (statements.size() > 1) {
        const Status pointed = db.execute(
            "UPDATE statement SET file_path = (SELECT file_path FROM statement WHERE file_sha256 = ?1) "
            "WHERE substr(file_sha256, 1, length(?1) + 1) = ?1 || '/'",
            sha256);
        if (!pointed) {
            withdraw_placement(*placement, effects);
            attempt.outcome = fail(pointed.error());
            return attempt;
        }
    }
    if (Status committed = tx->commit(); !committed) {
        withdraw_placement(*placement, effects);
        attempt.outcome = fail(std::move(committed).error());
        return attempt;
    }
    ImportOutcome outcome = finish_placement(file, *placement, *first, effects);
    outcome.added = added;
    outcome.replaced = replaced;
    outcome.known = known;
    outcome.level = lowest;
    outcome.raised = raised;
    attempt.outcome = std::move(outcome);
    return attempt;
}

// What an import leaves in `kept`: the statement of an unknown contract waits there for
// its file's adoption; whatever else was kept for that name is stale, and a stored
// statement's bytes are filed, every copy of them gone from the inbox.
void keep_after_import(KeptStatements* kept, const fs::path& path, const Attempt& attempt,
                       std::shared_ptr<const InboxStatement> read, bool unknown) {
    if (!kept) return;
    const std::string file_name = path.filename().string();
    if (unknown) {
        kept->keep(file_name, std::move(read));
        return;
    }
    kept->drop(file_name);
    if (attempt.outcome && read) kept->drop_digest(read->sha256);
}

// Whether a file of these bytes is read as a bank file of the table kinds, not as a PDF.
bool read_as_table(std::string_view bytes) { return bankfiles::statement_kind(bytes) != bankfiles::StatementKind::pdf; }

// How a bank file becomes its statements, their levels not yet settled: a table file read
// in the child and mapped by its profile, or a PDF of any bank through its PDF profile.
using MapBankFile = std::function<Result<MappedBankFile>(store::Connection& db)>;

MapBankFile table_file(const Effects& effects, const fs::path& path, std::string_view bytes, const FileChoices& choices) {
    return [&effects, &path, bytes, &choices](store::Connection& db) {
        return map_bank_file(path, bytes, db, effects.read_table, choices);
    };
}

MapBankFile profiled_pdf(const fs::path& path, const pdf::PageWords& words, const FileChoices& choices) {
    return [&path, &words, &choices](store::Connection& db) { return map_profiled_pdf(path, words, db, choices); };
}

// Imports the file of the inbox `path` from `bytes` of the digest `digest` (worked out
// here when none is given), what was written there as the file `written`, held (none when
// its name no longer led to it), or adopts it with `adoption`'s contract; `name` is the
// reply's `file`. Its statements are those `kept` holds for these very bytes and reading
// since the file's import, else mapped by `map`; none is imported when `map` is empty and
// nothing was kept for it. Statements whose contract no account holds wait in `kept` for
// the file's adoption.
std::optional<InboxImport> import_bank_file(const Effects& effects, std::string_view name, const fs::path& path,
                                            std::string_view bytes, std::optional<std::string> digest,
                                            std::optional<files::HeldFile> written,
                                            const std::optional<AdoptionTarget>& adoption, const MapBankFile& map,
                                            KeptStatements* kept, const FileChoices& choices);

// A PDF's statement as the nine banks' layouts read it, the file read once, with its pages'
// words when a PDF profile may read it. When no layout recognises it and a profile may,
// the words are left in `words` (and the result is no statement).
Result<InboxStatement> read_pdf_statement(store::Connection& db, std::string_view bytes, std::string sha256,
                                          const fs::path& path, const pdf::ReadPdf& read, const FileChoices& choices,
                                          std::optional<pdf::PageWords>& words) {
    KRV_TRY(const bool wanted, wants_pdf_words(db, choices));
    Result<parsers::PdfReading> reading = parsers::read_pdf_bytes(bytes, path, read, wanted);
    if (!reading) return fail(::fmt::format("не разобран ({})", reading.error()));
    if (reading->statement) {
        if (!*reading->statement) return fail(::fmt::format("не разобран ({})", reading->statement->error()));
        return InboxStatement{std::move(**reading->statement), std::move(sha256)};
    }
    if (!wanted) return fail(::fmt::format("для файла нет разметки столбцов: {}", path.filename().string()));
    words = std::move(reading->words);
    return fail("");
}

InboxImport import_inbox_file(const Effects& effects, std::string_view name, const fs::path& path,
                              std::string_view bytes, std::optional<files::HeldFile> written,
                              KeptStatements* kept, const FileChoices& choices) {
    std::string digest = sha256::hex_of(bytes);
    if (read_as_table(bytes))
        return *import_bank_file(effects, name, path, bytes, std::move(digest), std::move(written), std::nullopt,
                                 table_file(effects, path, bytes, choices), kept, choices);
    Attempt attempt;
    Result<InboxStatement> statement = fail("");
    std::optional<pdf::PageWords> words;
    {
        auto db = effects.opener.write(effects.data.database, effects.writer, effects.key);
        if (!db) return {.reply = refusal(name, std::move(db).error()), .reached_store = true};
        statement = read_pdf_statement(*db, bytes, digest, path, effects.read_pdf, choices, words);
        if (statement) {
            attempt = import_under_lock(*db, ReadStatementFile{path, bytes, written}, statement->sha256,
                                        std::span(&statement->statement, 1), std::nullopt, effects);
        } else {
            attempt.outcome = fail(statement.error());
        }
    }

    // A PDF of any bank goes the way of the bank files.
    if (words)
        return *import_bank_file(effects, name, path, bytes, std::move(digest), std::move(written), std::nullopt,
                                 profiled_pdf(path, *words, choices), kept, choices);
    if (attempt.before_import)
        return {.reply = refusal(name, by_file_name(attempt.outcome.error(), path)), .reached_store = true};
    std::shared_ptr<const InboxStatement> read;
    if (statement) read = std::make_shared<const InboxStatement>(std::move(*statement));
    keep_after_import(kept, path, attempt, std::move(read), attempt.unknown.has_value());
    return {.reply = tried_import_reply(name, path, attempt.outcome, std::move(attempt.unknown)), .reached_store = true};
}

// The statement of the inbox file `file_name` read as `read`: the one kept for these
// bytes, else parsed from them. The digest decides, so a file changed since its import
// is parsed afresh.
Result<std::shared_ptr<const InboxStatement>> adopted_statement(const fs::path& path, const std::string& file_name,
                                                                const files::IdentifiedFile& read, std::string digest,
                                                                KeptStatements* kept, const Effects& effects,
                                                                const FileChoices& choices,
                                                                std::optional<pdf::PageWords>& words) {
    if (kept) {
        if (auto found = kept->find(file_name, digest)) return found;
    }
    Result<InboxStatement> statement = fail("");
    {
        auto db = effects.opener.write(effects.data.database, effects.writer, effects.key);
        if (!db) return std::move(db).take_error();
        statement = read_pdf_statement(*db, read.bytes, std::move(digest), path, effects.read_pdf, choices, words);
    }
    if (!statement) return std::move(statement).take_error();
    return std::make_shared<const InboxStatement>(std::move(*statement));
}

// What settling a statement's level may change (settle_level), as its file left it.
struct FileLevel {
    statement::Level level = statement::Level::printed;
    std::optional<Decimal> opening;
    std::optional<Decimal> closing;
    std::optional<std::string> note;
};

std::vector<FileLevel> file_levels(const MappedBankFile& file) {
    std::vector<FileLevel> levels;
    for (const statement::Statement& st : file.mapped.statements) levels.push_back({st.level, st.opening, st.closing, st.note});
    return levels;
}

void put_back(MappedBankFile& file, std::vector<FileLevel> levels) {
    for (std::size_t i = 0; i < levels.size(); ++i) {
        statement::Statement& st = file.mapped.statements[i];
        st.level = levels[i].level;
        st.opening = levels[i].opening;
        st.closing = levels[i].closing;
        st.note = std::move(levels[i].note);
    }
}

std::optional<InboxImport> import_bank_file(const Effects& effects, std::string_view name, const fs::path& path,
                                            std::string_view bytes, std::optional<std::string> digest,
                                            std::optional<files::HeldFile> written,
                                            const std::optional<AdoptionTarget>& adoption, const MapBankFile& map,
                                            KeptStatements* kept, const FileChoices& choices) {
    const std::string inbox_name = path.filename().string();
    Attempt tried;
    Result<MappedBankFile> mapped = fail("");
    BankFileReading reading{choices, {}};
    std::vector<FileLevel> levels;
    {
        auto db = effects.opener.write(effects.data.database, effects.writer, effects.key);
        if (!db) return InboxImport{.reply = refusal(name, std::move(db).error()), .reached_store = true};
        if (kept) {
            // Read before the file is mapped: a profile saved meanwhile only makes the
            // kept statements stale.
            Result<std::string> profiles = bankfiles::profiles_as_stored(*db);
            if (!profiles) return InboxImport{.reply = refusal(name, std::move(profiles).error()), .reached_store = true};
            reading.profiles = std::move(*profiles);
            if (std::optional<KeptBankFile> taken = kept->take_bank_file(inbox_name, bytes, reading)) {
                mapped = std::move(taken->mapped);
                digest = std::move(taken->sha256);
            }
        }
        if (!mapped && !map) return std::nullopt;
        if (!digest) digest = sha256::hex_of(bytes);
        // The checks that need nothing but the file run before any account is looked up.
        if (!mapped) mapped = map(*db);
        if (mapped) {
            levels = file_levels(*mapped);
            if (Status settled = settle_bank_file(*mapped, path, *db, choices); !settled) mapped = settled.failure();
        }
        if (!mapped) {
            tried.outcome = fail(mapped.error());
        } else {
            std::optional<records::edit::AddContract> contract;
            if (adoption) {
                // The file's first account no contract holds yet takes the adoption.
                auto registry = store::registry::load(*db);
                if (!registry) return InboxImport{.reply = refusal(name, std::move(registry).error()), .reached_store = true};
                for (const statement::Statement& st : mapped->mapped.statements) {
                    if (registry->contracts.contains(st.contract)) continue;
                    contract = records::edit::AddContract{st.bank, st.contract, adoption->folder, adoption->name};
                    break;
                }
            }
            tried = import_under_lock(*db, ReadStatementFile{path, bytes, std::move(written)}, *digest,
                                      mapped->mapped.statements, contract, effects);
        }
    }
    if (tried.before_import)
        return InboxImport{.reply = refusal(name, by_file_name(tried.outcome.error(), path)), .reached_store = true};
    records::ImportReply reply = tried_import_reply(name, path, tried.outcome, std::move(tried.unknown));
    if (mapped) {
        reply.skipped = mapped->mapped.skipped;
        reply.pending = mapped->mapped.pending;
    }
    if (kept) {
        // Statements of a contract no account holds wait for the adoption as the file
        // left them: the account's history settles them again then.
        if (reply.unknown && mapped) {
            put_back(*mapped, std::move(levels));
            kept->keep_bank_file(inbox_name, bytes,
                                 KeptBankFile{{}, std::move(*digest), std::move(reading), std::move(*mapped)});
        } else {
            kept->drop(inbox_name);
            if (tried.outcome) kept->drop_digest(*digest);
        }
    }
    return InboxImport{.reply = std::move(reply), .reached_store = true};
}

}  // namespace

InboxImport save_to_inbox(const Effects& effects, std::string_view title, std::string_view name,
                          std::span<const std::uint8_t> bytes, KeptStatements* kept, const FileChoices& choices) {
    // A file past a statement's size is not copied into the inbox: it stays where it was.
    if (bytes.size() > pdf::kMaxStatementBytes) {
        const std::string_view head(reinterpret_cast<const char*>(bytes.data()), bankfiles::kKindHead);
        return {.reply = refusal(title, bankfiles::too_large_refusal(bankfiles::statement_kind(head), name))};
    }
    Result<InboxCopy> copy = write_inbox_file(effects.data, effects.writer, name, bytes);
    if (!copy) return {.reply = refusal(title, std::move(copy).error())};
    const std::string_view written(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The file made there, held since it was written: its name goes once its bytes are
    // filed, while it leads to it still.
    std::optional<files::HeldFile> made;
    if (copy->held && copy->held->identity.size == written.size()) made = std::move(copy->held);
    return import_inbox_file(effects, title, copy->path, written, std::move(made), kept, choices);
}

namespace {

// The inbox file `inbox` that an adoption may read: its name and path, or its refusal.
struct AdoptionFile {
    std::string file_name;
    fs::path path;
};

std::variant<AdoptionFile, InboxImport> adoption_file(const Effects& effects, std::string_view inbox) {
    const std::optional<std::string> file_name = plain_file_name(inbox);
    const fs::path path = effects.data.inbox / file_name.value_or("");
    std::error_code ec;
    // A link could lead out of the inbox: it counts as no file of it. Whatever else lies
    // there is read as a file of the inbox is, which refuses all but a regular one.
    const fs::file_type type = file_name ? fs::symlink_status(path, ec).type() : fs::file_type::not_found;
    if (type == fs::file_type::not_found || type == fs::file_type::symlink || type == fs::file_type::none)
        return InboxImport{.reply = refusal(inbox, "файла нет во входящих")};
    return AdoptionFile{*file_name, path};
}

// The file's statement filed from the bytes read, its contract first (adopt). A file
// that changed while it was read is refused and stays where it is.
InboxImport file_adopted(const Effects& effects, const AdoptionFile& file, const files::IdentifiedFile& read,
                         const std::shared_ptr<const InboxStatement>& statement,
                         const std::optional<std::string>& folder, std::string_view name, KeptStatements* kept) {
    const std::string& file_name = file.file_name;
    if (Status unchanged = unchanged_since_read(file.path, read); !unchanged)
        return {.reply = refusal(file_name, std::move(unchanged).error(), file_name)};
    Attempt attempt;
    {
        auto db = effects.opener.write(effects.data.database, effects.writer, effects.key);
        if (!db) return {.reply = refusal(file_name, std::move(db).error(), file_name), .reached_store = true};
        const statement::Statement& parsed = statement->statement;
        const records::edit::AddContract contract{parsed.bank, parsed.contract, folder, std::string(name)};
        attempt = import_under_lock(*db, ReadStatementFile{file.path, read.bytes, read.file}, statement->sha256,
                                    std::span(&parsed, 1), contract, effects);
    }
    if (kept && attempt.outcome) {
        kept->drop(file_name);
        kept->drop_digest(statement->sha256);
    }

    if (attempt.before_import)
        return {.reply = refusal(file_name, by_file_name(attempt.outcome.error(), file.path), file_name),
                .reached_store = true};
    // A refused import took its new contract with it: the file waits as any refused one.
    return {.reply = tried_import_reply(file_name, file.path, attempt.outcome, std::nullopt), .reached_store = true};
}

// The adoption of a bank file from the statements kept since its import for these very
// bytes and reading (import_bank_file), the file read as `read`; none when nothing is kept
// for it, or what is kept was mapped from other bytes or by another reading.
std::optional<InboxImport> adopt_kept_bank_file(const Effects& effects, const AdoptionFile& file,
                                                const files::IdentifiedFile& read, const AdoptionTarget& target,
                                                KeptStatements* kept, const FileChoices& choices) {
    if (!kept || !kept->holds_bank_file(file.file_name)) return std::nullopt;
    if (Status unchanged = unchanged_since_read(file.path, read); !unchanged)
        return InboxImport{.reply = refusal(file.file_name, std::move(unchanged).error(), file.file_name)};
    return import_bank_file(effects, file.file_name, file.path, read.bytes, std::nullopt, read.file, target,
                            MapBankFile{}, kept, choices);
}

}  // namespace

InboxImport adopt(const Effects& effects, std::string_view inbox, const std::optional<std::string>& folder,
                  std::string_view name, KeptStatements* kept, const FileChoices& choices) {
    std::variant<AdoptionFile, InboxImport> file = adoption_file(effects, inbox);
    if (auto* refused = std::get_if<InboxImport>(&file)) return std::move(*refused);
    const AdoptionFile& found = std::get<AdoptionFile>(file);
    Result<files::IdentifiedFile> read = read_inbox_file(found.path);
    if (!read) return {.reply = refusal(found.file_name, by_file_name(read.error(), found.path), found.file_name)};
    const AdoptionTarget target{folder, std::string(name)};
    if (std::optional<InboxImport> adopted = adopt_kept_bank_file(effects, found, *read, target, kept, choices))
        return std::move(*adopted);
    const std::string digest = sha256::hex_of(read->bytes);
    if (read_as_table(read->bytes)) {
        if (Status unchanged = unchanged_since_read(found.path, *read); !unchanged)
            return {.reply = refusal(found.file_name, std::move(unchanged).error(), found.file_name)};
        return *import_bank_file(effects, found.file_name, found.path, read->bytes, digest, read->file, target,
                                 table_file(effects, found.path, read->bytes, choices), kept, choices);
    }
    std::optional<pdf::PageWords> words;
    auto statement = adopted_statement(found.path, found.file_name, *read, digest, kept, effects, choices, words);
    if (words) {
        if (Status unchanged = unchanged_since_read(found.path, *read); !unchanged)
            return {.reply = refusal(found.file_name, std::move(unchanged).error(), found.file_name)};
        return *import_bank_file(effects, found.file_name, found.path, read->bytes, digest, read->file, target,
                                 profiled_pdf(found.path, *words, choices), kept, choices);
    }
    if (!statement)
        return {.reply = refusal(found.file_name, by_file_name(statement.error(), found.path), found.file_name)};
    return file_adopted(effects, found, *read, *statement, folder, name, kept);
}

std::optional<InboxImport> adopt_unread(const Effects& effects, std::string_view inbox,
                                        const std::optional<std::string>& folder, std::string_view name,
                                        KeptStatements* kept, const FileChoices& choices) {
    std::variant<AdoptionFile, InboxImport> file = adoption_file(effects, inbox);
    if (auto* refused = std::get_if<InboxImport>(&file)) return std::move(*refused);
    const AdoptionFile& found = std::get<AdoptionFile>(file);
    Result<files::IdentifiedFile> read = read_inbox_file(found.path);
    if (!read)
        return InboxImport{.reply = refusal(found.file_name, by_file_name(read.error(), found.path), found.file_name)};
    // A bank file not kept since its import is read again in the child: only adopt reads it.
    if (kept && kept->holds_bank_file(found.file_name)) {
        const AdoptionTarget target{folder, std::string(name)};
        return adopt_kept_bank_file(effects, found, *read, target, kept, choices);
    }
    if (read_as_table(read->bytes)) return std::nullopt;
    std::shared_ptr<const InboxStatement> statement =
        kept ? kept->find(found.file_name, sha256::hex_of(read->bytes)) : nullptr;
    if (!statement) return std::nullopt;
    return file_adopted(effects, found, *read, statement, folder, name, kept);
}

}  // namespace korvelin::import
