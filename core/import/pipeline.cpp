#include "import/pipeline.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "accounts/classify.hpp"
#include "base/file_write.hpp"
#include "base/move.hpp"
#include "import/filing.hpp"
#include "import/reconcile.hpp"
#include "registry/registry.hpp"
#include "store/import/save.hpp"
#include "store/paths.hpp"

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
    same_bytes,  // another copy of the same file is filed there
};

struct Choice {
    std::size_t n = 0;
    fs::path path;
    Slot slot = Slot::free;
};

// From name n on: the first that is the file itself, free, or holds the same bytes.
// A different file is never chosen, so nothing filed is ever replaced.
Result<Choice> choose_name(const fs::path& file, const fs::path& filing, const std::string& sha256, std::size_t n) {
    for (; n < kMaxNames; ++n) {
        fs::path path = candidate_path(filing, sha256, n);
        if (same_file(file, path)) return Choice{n, std::move(path), Slot::itself};
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        if (status.type() == fs::file_type::not_found) return Choice{n, std::move(path), Slot::free};
        if (ec) return fail(::fmt::format("{}: {}", path.string(), ec.message()));
        KRV_TRY(std::string there, file_sha256(path));
        if (there == sha256) return Choice{n, std::move(path), Slot::same_bytes};
    }
    return fail(::fmt::format("нет свободного имени для {}", filing.string()));
}

// Step 10: from the chosen name on, move the file there; a name taken meanwhile by
// another import leads to the next one.
Result<fs::path> place_file(const fs::path& file, const fs::path& filing, const std::string& sha256, std::size_t n) {
    for (;;) {
        KRV_TRY(Choice choice, choose_name(file, filing, sha256, n));
        n = choice.n;
        std::error_code ec;
        switch (choice.slot) {
            case Slot::itself:
                return choice.path;
            case Slot::same_bytes:
                fs::remove(file, ec);
                if (ec) return fail(ec.message());
                return choice.path;
            case Slot::free: {
                KRV_CHECK(files::create_private_folders(choice.path.parent_path()));
                KRV_TRY(files::MoveResult moved, files::move_no_replace(file, choice.path));
                if (moved == files::MoveResult::moved) return choice.path;
                break;  // taken since it was chosen: look at it again
            }
        }
    }
}

// Relative to `base` when the path lies under it, else the whole path.
std::string path_text_under(const fs::path& path, const fs::path& base) {
    const fs::path relative = path.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") return path.string();
    return relative.string();
}

}  // namespace

Result<ImportOutcome> import_parsed_statement(const fs::path& file, const store::import::Statement& statement,
                                              const registry::Registry& registry, store::Connection& db) {
    if (const auto mismatches = reconcile_totals(statement); !mismatches.empty()) {
        return fail(::fmt::format("не сходится с итогами — {}", ::fmt::join(mismatches, "; ")));
    }

    const auto filing = statement_target_path(statement, registry);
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

    KRV_TRY(const std::string sha256, file_sha256(file));
    KRV_TRY(const Choice choice, choose_name(file, *filing, sha256, 0));
    const std::string stored_path = path_text_under(choice.path, store::data_dir());

    KRV_TRY(const SaveOutcome saved, store::import::save_statement(db, statement, registry, sha256, stored_path));
    if (saved.state == SaveState::conflict) {
        return fail(::fmt::format("расходится с загруженными выписками в полных днях: {}",
                                  ::fmt::join(format_days(saved.conflicts), ", ")));
    }

    KRV_TRY(const fs::path placed, place_file(file, *filing, sha256, choice.n));
    if (placed != choice.path && saved.state == SaveState::stored) {
        // Another import filed a different file under the chosen name in between.
        KRV_CHECK(db.execute("UPDATE statement SET file_path = ? WHERE file_sha256 = ?",
                             path_text_under(placed, store::data_dir()), sha256));
    }

    return ImportOutcome{account.name,  path_text_under(placed, store::statement_dir()),
                         saved.added,   saved.replaced,
                         saved.snapshot, saved.state == SaveState::known_file};
}

}  // namespace korvelin::import
