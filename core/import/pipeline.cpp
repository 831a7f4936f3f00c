#include "import/pipeline.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "accounts/classify.hpp"
#include "base/failure_words.hpp"
#include "base/file_read.hpp"
#include "base/file_write.hpp"
#include "base/sha256.hpp"
#include "base/writer.hpp"
#include "import/filing.hpp"
#include "import/reconcile.hpp"
#include "pdf/statement_size.hpp"
#include "registry/registry.hpp"
#include "store/query.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;
using store::import::SaveOutcome;
using store::import::SaveState;

// Far beyond any real run of equal periods; only a bound on the search.
constexpr std::size_t kMaxNames = 1000;

enum class Slot {
    itself,      // the file already lies at that name
    free,        // nothing there
    same_bytes,  // another copy of the same file lies there
    other,       // a different file lies there
};

Result<Slot> look(const fs::path& file, const fs::path& path, const std::string& sha256) {
    if (same_file(file, path)) return Slot::itself;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found) return Slot::free;
    if (ec) return fail(::fmt::format("{}: {}", path.string(), words::system_failure(ec.value())));
    KRV_TRY(const std::string there, file_sha256(path));
    return there == sha256 ? Slot::same_bytes : Slot::other;
}

// One folder made where missing and checked; a folder made here is noted in `made`.
Status make_own_folder(const fs::path& folder, const Effects& effects, std::vector<fs::path>& made) {
    std::error_code ec;
    const bool existed = fs::symlink_status(folder, ec).type() != fs::file_type::not_found;
    KRV_CHECK(effects.writer.make_folder(folder));
    if (!existed) made.push_back(folder);
    return {};
}

// The statements folder and each folder below it down to `folder`, made where missing
// and checked one by one from the top: nothing is made or moved through a link planted
// among them.
Status make_own_folders(const fs::path& folder, const Effects& effects, std::vector<fs::path>& made) {
    const fs::path& root = effects.data.statements;
    const fs::path inside = folder.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") return make_own_folder(folder, effects, made);
    fs::path at = root;
    KRV_CHECK(make_own_folder(at, effects, made));
    for (const fs::path& name : inside) {
        if (name == ".") continue;
        at /= name;
        KRV_CHECK(make_own_folder(at, effects, made));
    }
    return {};
}

// Writes the file's bytes at `path` when nothing lies there (noted in `placement`), or
// takes the same bytes lying there already; false when a different file holds the name.
// Nothing is ever replaced, and the inbox keeps its name for the file.
Result<bool> settle_at(const ReadStatementFile& file, const fs::path& path, const std::string& sha256,
                       const Effects& effects, Placement& placement) {
    // A statement is the user's alone, never written over another file, and on disk
    // before the rows naming it are committed.
    const files::WriteOptions fresh{.creation = files::Creation::exclusive, .mode = 0600, .sync = true};
    for (;;) {
        KRV_TRY(const Slot slot, look(file.path, path, sha256));
        switch (slot) {
            case Slot::itself:
            case Slot::same_bytes:
                return true;
            case Slot::other:
                return false;
            case Slot::free: {
                KRV_CHECK(make_own_folders(path.parent_path(), effects, placement.folders));
                Result<files::WriteResult> wrote = effects.writer.write(path, std::as_bytes(std::span(file.bytes)), fresh);
                // A system failure in the user's words («нет места на диске»), never the system's English.
                if (!wrote && wrote.failure().code != 0)
                    return Error{words::system_failure(wrote.failure().code), wrote.failure().code};
                KRV_TRY(const files::WriteResult written, std::move(wrote));
                if (written == files::WriteResult::written) {
                    placement.created = path;
                    return true;
                }
                break;  // taken since it was looked at: look again
            }
        }
    }
}

struct Choice {
    std::size_t n = 0;
    fs::path path;
};

// From name n on: the first that is the file itself, free, or holds the same bytes.
// A different file is never chosen, so nothing filed is ever replaced.
Result<Choice> choose_name(const fs::path& file, const fs::path& filing, const std::string& sha256, std::size_t n) {
    for (; n < kMaxNames; ++n) {
        fs::path path = candidate_path(filing, sha256, n);
        KRV_TRY(const Slot slot, look(file, path, sha256));
        if (slot != Slot::other) return Choice{n, std::move(path)};
    }
    return fail(::fmt::format("нет свободного имени для {}", filing.string()));
}

// From name n on, the first name the file settles at; a name taken meanwhile by
// another import leads to the next one.
Result<fs::path> place_file(const ReadStatementFile& file, const fs::path& filing, const std::string& sha256,
                            std::size_t n, const Effects& effects, Placement& placement) {
    for (; n < kMaxNames; ++n) {
        fs::path path = candidate_path(filing, sha256, n);
        KRV_TRY(const bool settled, settle_at(file, path, sha256, effects, placement));
        if (settled) return path;
    }
    return fail(::fmt::format("нет свободного имени для {}", filing.string()));
}

// Relative to `base` when the path lies under it, else the whole path.
std::string path_text_under(const fs::path& path, const fs::path& base) {
    const fs::path relative = path.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") return path.string();
    return relative.string();
}

// The row of the file with this digest points at `placed`.
Status record_original(store::Connection& db, const fs::path& placed, const std::string& sha256,
                       const store::DataFolder& data) {
    return db.execute("UPDATE statement SET file_path = ? WHERE file_sha256 = ?", path_text_under(placed, data.root),
                      sha256);
}

// Where the row of a stored file keeps its original; none when it keeps none, or
// when the text is no plain path under the statements folder outside the inbox.
Result<std::optional<fs::path>> recorded_original(store::Connection& db, const std::string& sha256,
                                                  const store::DataFolder& data) {
    KRV_TRY(const auto rows, (store::query_rows<std::optional<std::string>>(
                                 db, "SELECT file_path FROM statement WHERE file_sha256 = ?", sha256)));
    if (rows.empty() || !std::get<0>(rows.front())) return std::optional<fs::path>();
    const fs::path text(*std::get<0>(rows.front()));
    const fs::path path = text.is_absolute() ? text : data.root / text;
    const fs::path inside = path.lexically_relative(data.statements);
    if (!plain_account_folder(inside.string()) || path.parent_path() == data.inbox) {
        return std::optional<fs::path>();
    }
    return std::optional<fs::path>(path);
}

// Copies of a stored file still waiting in the inbox (an import killed before its move,
// or one of the same bytes still running, leaves one): the bytes are stored and filed,
// so the copies would only wait there for good. Each goes only while its name leads to
// the file whose bytes were read. Best effort: a copy that cannot be read stays.
void remove_inbox_copies(const ReadStatementFile& file, const fs::path& filed, const Effects& effects) {
    const fs::path& inbox = effects.data.inbox;
    const std::string_view bytes = file.bytes;
    std::error_code ec;
    for (fs::directory_iterator it(inbox, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const std::optional<files::FileIdentity> there = files::identity_at(path);
        if (!there || there->size != bytes.size() || same_file(path, filed)) continue;
        std::size_t at = 0;
        bool same = true;
        Result<files::HeldFile> read = files::read_identified_blocks(
            path,
            [&](std::span<const std::byte> block) {
                const std::string_view got(reinterpret_cast<const char*>(block.data()), block.size());
                same = same && bytes.substr(at, got.size()) == got;
                at += got.size();
            },
            bytes.size());
        if (read && same && at == bytes.size() && files::still_names(path, *read)) (void)effects.writer.remove(path);
    }
}

// A known file goes back where its row says, unless a different file lies there;
// then it is filed as a new one would be and the row follows it.
Result<fs::path> place_known(const ReadStatementFile& file, const StoredStatement& stored, store::Connection& db,
                             const Effects& effects, Placement& placement) {
    std::optional<fs::path> placed;
    if (stored.recorded) {
        KRV_TRY(const bool settled, settle_at(file, *stored.recorded, stored.sha256, effects, placement));
        if (settled) placed = *stored.recorded;
    }
    if (!placed) {
        KRV_TRY(placed, place_file(file, stored.filing, stored.sha256, stored.chosen_n, effects, placement));
        if (stored.recorded) {
            KRV_CHECK(record_original(db, *placed, stored.sha256, effects.data));
        }
    }
    return *placed;
}

}  // namespace

Result<StoredStatement> store_parsed_statement(const fs::path& file, std::string sha256,
                                               const statement::Statement& statement,
                                               const registry::Registry& registry, store::Connection& db,
                                               const Effects& effects) {
    if (const Reconciled checked = reconcile(statement); !checked.mismatches.empty()) {
        return fail(::fmt::format("не сходится с итогами — {}", ::fmt::join(checked.mismatches, "; ")));
    }

    const auto filing = statement_target_path(statement, registry, effects.data.statements, filed_extension(file));
    if (!filing) {
        return fail(::fmt::format("счёт {} …{} не найден в справочнике", statement.bank,
                                  contract_tail(statement.contract)));
    }
    const registry::RegistryContract& account = registry.contracts.find(statement.contract)->second;
    if (!plain_account_folder(account.folder)) {
        return fail(::fmt::format("папка счёта {} вне папки выписок", account.folder));
    }

    if (const auto number_class = accounts::classify(statement.contract);
        number_class && number_class->currency && *number_class->currency != statement.currency) {
        return fail(::fmt::format("валюта выписки {}, по номеру счёта {}", statement.currency, *number_class->currency));
    }

    KRV_TRY(Choice choice, choose_name(file, *filing, sha256, 0));
    const std::string stored_path = path_text_under(choice.path, effects.data.root);

    KRV_TRY(SaveOutcome saved,
            store::import::save_statement(db, statement, registry, sha256, stored_path, effects.now));
    if (saved.state == SaveState::conflict) {
        return fail(::fmt::format("расходится с загруженными выписками в полных днях: {}",
                                  ::fmt::join(format_days(saved.conflicts), ", ")));
    }
    std::optional<fs::path> recorded;
    if (saved.state == SaveState::known_file) {
        KRV_TRY(recorded, recorded_original(db, sha256, effects.data));
    }
    return StoredStatement{account.name,     account.folder,         *filing,
                           std::move(sha256), std::move(choice.path), choice.n,
                           std::move(recorded), std::move(saved), statement.level};
}

Result<Placement> place_statement_copy(const ReadStatementFile& file, const StoredStatement& stored,
                                       store::Connection& db, const Effects& effects) {
    Placement placement;
    const auto placed = [&]() -> Result<fs::path> {
        if (stored.saved.state == SaveState::known_file) return place_known(file, stored, db, effects, placement);
        KRV_TRY(fs::path path, place_file(file, stored.filing, stored.sha256, stored.chosen_n, effects, placement));
        if (path != stored.chosen) {
            // Another import filed a different file under the chosen name in between.
            KRV_CHECK(record_original(db, path, stored.sha256, effects.data));
        }
        return path;
    }();
    if (!placed) {
        withdraw_placement(placement, effects);
        return placed.failure();
    }
    placement.placed = *placed;
    return placement;
}

void withdraw_placement(const Placement& placement, const Effects& effects) {
    if (placement.created) (void)effects.writer.remove(*placement.created);
    // Innermost first; a folder something else was put in meanwhile stays.
    for (auto folder = placement.folders.rbegin(); folder != placement.folders.rend(); ++folder) {
        (void)effects.writer.remove(*folder);
    }
}

ImportOutcome finish_placement(const ReadStatementFile& file, const Placement& placement,
                               const StoredStatement& stored, const Effects& effects) {
    // Only the file that was read: whatever its name leads to by now stays.
    if (!same_file(file.path, placement.placed) && file.file && files::still_names(file.path, *file.file))
        (void)effects.writer.remove(file.path);
    remove_inbox_copies(file, placement.placed, effects);
    return ImportOutcome{stored.account,
                         stored.folder,
                         path_text_under(placement.placed, effects.data.statements),
                         stored.saved.added,
                         stored.saved.replaced,
                         stored.saved.snapshot,
                         stored.saved.state == SaveState::known_file,
                         stored.level};
}

Result<ImportOutcome> place_statement_file(const ReadStatementFile& file, const StoredStatement& stored,
                                           store::Connection& db, const Effects& effects) {
    KRV_TRY(const Placement placement, place_statement_copy(file, stored, db, effects));
    return finish_placement(file, placement, stored, effects);
}

Result<ImportOutcome> import_parsed_statement(const fs::path& file, const statement::Statement& statement,
                                              const registry::Registry& registry, store::Connection& db,
                                              const Effects& effects) {
    KRV_TRY(const files::IdentifiedFile read, files::read_identified_file(file, pdf::kMaxStatementBytes));
    const ReadStatementFile read_file{file, read.bytes, read.file};
    KRV_TRY(const StoredStatement stored,
            store_parsed_statement(file, sha256::hex_of(read.bytes), statement, registry, db, effects));
    return place_statement_file(read_file, stored, db, effects);
}

}  // namespace korvelin::import
