#include "commands/import.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/failure_words.hpp"
#include "base/file_write.hpp"
#include "fmt/day.hpp"
#include "import/inbox.hpp"
#include "import/pipeline.hpp"
#include "import/unknown_contract.hpp"
#include "registry/registry.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/registry.hpp"
#include "store/registry_lookup.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "store/undo.hpp"

namespace korvelin::commands::import {
namespace {

namespace fs = std::filesystem;
using records::ImportReply;
using korvelin::import::InboxStatement;

// A reply of a failure before the import: nothing stored, nothing known.
ImportReply refusal(std::string_view file, std::string message, std::optional<std::string> inbox = std::nullopt) {
    ImportReply reply;
    reply.file = std::string(file);
    reply.message = std::move(message);
    reply.inbox = std::move(inbox);
    return reply;
}

// The layers below may name the inbox file by its whole path; the user knows it by the
// file name alone.
std::string by_file_name(std::string message, const fs::path& path) {
    const std::string whole = path.string();
    const std::string name = path.filename().string();
    if (whole.empty() || whole == name) return message;
    for (std::size_t at = message.find(whole); at != std::string::npos; at = message.find(whole, at + name.size()))
        message.replace(at, whole.size(), name);
    return message;
}

// A system failure in the user's words, the system's own text after a dash.
std::string in_words(const Error& failure) {
    return failure.code != 0 ? words::system_failure(failure.code) : failure.message;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_pdf_suffix(std::string_view name) {
    if (name.size() <= 4) return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".pdf";
}

// How one import under the write lock ended.
struct Attempt {
    Result<korvelin::import::ImportOutcome> outcome = fail("");
    // The lock, the adoption's contract or the registry failed: the import was not
    // tried and the message is the reply's as it is.
    bool before_import = false;
    std::optional<registry::Registry> registry;  // as the import saw it
};

// The database half of one import under one write lock: an adoption's contract first
// (unless the registry already holds it), then the registry read and the statement's
// rows, committed together, so that a refused import leaves no contract behind. The
// file moves only after the commit.
Attempt import_under_lock(store::Connection& db, const fs::path& path, const InboxStatement& read,
                          const std::optional<records::edit::AddContract>& adoption) {
    const store::import::Statement& statement = read.statement;
    Attempt attempt;
    const auto stop_before = [&](std::string message) {
        attempt.outcome = fail(std::move(message));
        attempt.before_import = true;
        return std::move(attempt);
    };
    auto tx = store::Transaction::begin(db, store::TxBehavior::immediate);
    if (!tx) return stop_before(std::move(tx).error());
    if (adoption) {
        auto holder = store::registry::contract_account(db, statement.contract);
        if (!holder) return stop_before(std::move(holder).error());
        if (!*holder) {
            auto filed = store::undo::apply_within(db, records::Edit{*adoption});
            if (!filed) return stop_before(std::move(filed).error());
        }
    }
    auto registry = store::registry::load(db);
    if (!registry) return stop_before(std::move(registry).error());
    attempt.registry = std::move(*registry);

    auto stored = korvelin::import::store_parsed_statement(path, read.sha256, statement, *attempt.registry, db);
    if (!stored) {
        attempt.outcome = fail(std::move(stored).error());  // the guard rolls everything back
        return attempt;
    }
    if (Status committed = tx->commit(); !committed) {
        attempt.outcome = fail(std::move(committed).error());
        return attempt;
    }
    attempt.outcome = korvelin::import::place_statement_file(path, *stored, db);
    return attempt;
}

// The reply of an import that was tried: the file stays in the inbox after a refusal.
ImportReply import_reply(std::string_view name, const fs::path& path,
                         const Result<korvelin::import::ImportOutcome>& outcome,
                         std::optional<records::UnknownContract> unknown) {
    const std::string inbox_name = path.filename().string();
    if (!outcome) {
        if (unknown) {
            ImportReply reply = refusal(name, "договора нет в справочнике", inbox_name);
            reply.unknown = std::move(unknown);
            return reply;
        }
        return refusal(name, ::fmt::format("оставлен во входящих: {}", by_file_name(outcome.error(), path)),
                       inbox_name);
    }
    ImportReply reply;
    reply.file = std::string(name);
    reply.ok = true;
    reply.message = outcome->known ? ::fmt::format("уже в базе → {}", outcome->target)
                                   : ::fmt::format("→ {}", outcome->target);
    reply.account = outcome->account;
    reply.added = outcome->added;
    reply.replaced = outcome->replaced;
    reply.known = outcome->known;
    if (outcome->snapshot) reply.snapshot = fmt::day_text(*outcome->snapshot);
    return reply;
}

}  // namespace

std::optional<std::string> plain_file_name(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    std::size_t start = 0;
    std::string_view last;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !is_separator(name[i])) continue;
        last = name.substr(start, i - start);
        if (last == "..") return std::nullopt;  // a name that climbs is no file name
        start = i + 1;
    }
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return std::string(last);
}

ImportReply save_to_inbox(state::AppState& state, std::string_view title, std::string_view name,
                          std::span<const std::uint8_t> bytes) {
    const fs::path inbox = store::inbox_dir();
    if (Status made = files::create_private_folders(inbox); !made)
        return refusal(title, ::fmt::format("папка входящих не создана: {}", in_words(made.failure())));
    const std::optional<std::string> file_name = plain_file_name(name);
    if (!file_name || !has_pdf_suffix(*file_name)) return refusal(title, "нужен PDF-файл");

    const std::string stem = file_name->substr(0, file_name->size() - 4);
    fs::path path = inbox / *file_name;
    // A statement is the user's alone: 0600, and never written over another file.
    const files::WriteOptions fresh{.creation = files::Creation::exclusive, .mode = 0600};
    for (int n = 2;; ++n) {
        auto written = files::write_file(path, std::as_bytes(bytes), fresh);
        if (!written) return refusal(title, ::fmt::format("не записан во входящие: {}", in_words(written.failure())));
        if (*written == files::WriteResult::written) break;
        path = inbox / ::fmt::format("{} ({}).pdf", stem, n);
    }
    const std::string_view written(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return import_inbox_file(state, title, path, written);
}

ImportReply import_inbox_file(state::AppState& state, std::string_view name, const fs::path& path,
                              std::string_view bytes) {
    Attempt attempt;
    Result<InboxStatement> statement = fail("");
    {
        auto db = store::schema::open_rw(store::db_path());
        if (!db) {
            state.drop_book();
            return refusal(name, std::move(db).error());
        }
        statement = korvelin::import::read_inbox_bytes(bytes, path);
        if (statement) {
            attempt = import_under_lock(*db, path, *statement, std::nullopt);
        } else {
            attempt.outcome = fail(statement.error());
        }
    }
    state.drop_book();

    if (attempt.before_import) return refusal(name, by_file_name(attempt.outcome.error(), path));
    std::optional<records::UnknownContract> unknown;
    if (!attempt.outcome && statement && attempt.registry) {
        unknown = korvelin::import::describe_unknown_contract(statement->statement, *attempt.registry);
    }
    return import_reply(name, path, attempt.outcome, std::move(unknown));
}

ImportReply adopt(state::AppState& state, std::string_view inbox, const std::optional<std::string>& folder,
                  std::string_view name) {
    const std::optional<std::string> file_name = plain_file_name(inbox);
    const fs::path path = store::inbox_dir() / file_name.value_or("");
    std::error_code ec;
    // A link could lead out of the inbox: only a plain file of it is taken.
    if (!file_name || !fs::is_regular_file(fs::symlink_status(path, ec))) return refusal(inbox, "файла нет во входящих");

    auto statement = korvelin::import::read_inbox_file(path);
    if (!statement) return refusal(*file_name, by_file_name(statement.error(), path), *file_name);
    Attempt attempt;
    {
        auto db = store::schema::open_rw(store::db_path());
        if (!db) return refusal(*file_name, std::move(db).error(), *file_name);
        const records::edit::AddContract contract{statement->statement.bank, statement->statement.contract, folder,
                                                  std::string(name)};
        attempt = import_under_lock(*db, path, *statement, contract);
    }
    state.drop_book();

    if (attempt.before_import)
        return refusal(*file_name, by_file_name(attempt.outcome.error(), path), *file_name);
    // A refused import took its new contract with it: the file waits as any refused one.
    return import_reply(*file_name, path, attempt.outcome, std::nullopt);
}

}  // namespace korvelin::commands::import
