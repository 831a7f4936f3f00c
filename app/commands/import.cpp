#include "commands/import.hpp"

#include <fmt/format.h>

#include <system_error>

#include "base/file_write.hpp"
#include "fmt/day.hpp"
#include "import/inbox.hpp"
#include "import/pipeline.hpp"
#include "import/unknown_contract.hpp"
#include "registry/registry.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"
#include "store/undo.hpp"

namespace korvelin::commands::import {
namespace {

namespace fs = std::filesystem;
using records::ImportReply;

// A reply of a failure before the import: nothing stored, nothing known.
ImportReply refusal(std::string_view file, std::string message, std::optional<std::string> inbox = std::nullopt) {
    ImportReply reply;
    reply.file = std::string(file);
    reply.message = std::move(message);
    reply.inbox = std::move(inbox);
    return reply;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_pdf_suffix(std::string_view name) {
    if (name.size() <= 4) return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".pdf";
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
    if (Status made = files::create_private_folders(inbox); !made) return refusal(title, std::move(made).error());
    const std::optional<std::string> file_name = plain_file_name(name);
    if (!file_name || !has_pdf_suffix(*file_name)) return refusal(title, "нужен PDF-файл");

    const std::string stem = file_name->substr(0, file_name->size() - 4);
    fs::path path = inbox / *file_name;
    // A statement is the user's alone: 0600, and never written over another file.
    const files::WriteOptions fresh{.creation = files::Creation::exclusive, .mode = 0600};
    for (int n = 2;; ++n) {
        auto written = files::write_file(path, std::as_bytes(bytes), fresh);
        if (!written) return refusal(title, ::fmt::format("не записан во входящие: {}", written.error()));
        if (*written == files::WriteResult::written) break;
        path = inbox / ::fmt::format("{} ({}).pdf", stem, n);
    }
    return import_inbox_file(state, title, path);
}

ImportReply import_inbox_file(state::AppState& state, std::string_view name, const fs::path& path) {
    Result<korvelin::import::ImportOutcome> outcome = fail("");
    std::optional<records::UnknownContract> unknown;
    {
        auto db = store::schema::open_rw(store::db_path());
        if (!db) {
            state.drop_book();
            return refusal(name, std::move(db).error());
        }
        auto registry = store::registry::load(*db);
        if (!registry) {
            state.drop_book();
            return refusal(name, std::move(registry).error());
        }
        outcome = korvelin::import::import_statement_file(path, *registry, *db);
        if (!outcome) unknown = korvelin::import::describe_unknown_contract(path, *registry);
    }
    state.drop_book();

    const std::string inbox_name = path.filename().string();
    if (!outcome) {
        if (unknown) {
            ImportReply reply = refusal(name, "договора нет в справочнике", inbox_name);
            reply.unknown = std::move(unknown);
            return reply;
        }
        return refusal(name, ::fmt::format("оставлен во входящих: {}", outcome.error()), inbox_name);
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

ImportReply adopt(state::AppState& state, std::string_view inbox, const std::optional<std::string>& folder,
                  std::string_view name) {
    const std::optional<std::string> file_name = plain_file_name(inbox);
    const fs::path path = store::inbox_dir() / file_name.value_or("");
    std::error_code ec;
    // A link could lead out of the inbox: only a plain file of it is taken.
    if (!file_name || !fs::is_regular_file(fs::symlink_status(path, ec))) return refusal(inbox, "файла нет во входящих");

    auto statement = korvelin::import::read_inbox_statement(path);
    if (!statement) return refusal(*file_name, std::move(statement).error(), *file_name);
    {
        auto db = store::schema::open_rw(store::db_path());
        if (!db) return refusal(*file_name, std::move(db).error(), *file_name);
        records::Edit edit{records::edit::AddContract{statement->bank, statement->contract, folder, std::string(name)}};
        auto filed = store::undo::apply_edit(*db, edit);
        if (!filed) return refusal(*file_name, std::move(filed).error(), *file_name);
    }
    return import_inbox_file(state, *file_name, path);
}

}  // namespace korvelin::commands::import
