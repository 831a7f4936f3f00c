#include "import/stray_statements.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "import/filing.hpp"
#include "store/query.hpp"

namespace korvelin::import {
namespace {

namespace fs = std::filesystem;

bool has_type(const fs::path& path, fs::file_type type) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == type;
}

// The entries of `folder` of one type, links never followed.
std::vector<fs::path> entries_of(const fs::path& folder, fs::file_type type) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (has_type(it->path(), type)) found.push_back(it->path());
    }
    return found;
}

fs::path under_root(const std::string& text, const store::DataFolder& data) {
    const fs::path path(text);
    return (path.is_absolute() ? path : data.root / path).lexically_normal();
}

// statement/<bank>/<account>/<name>, the inbox left out.
std::vector<fs::path> filed_files(const store::DataFolder& data) {
    std::vector<fs::path> files;
    for (const fs::path& bank : entries_of(data.statements, fs::file_type::directory)) {
        if (bank.lexically_normal() == data.inbox.lexically_normal()) continue;
        for (const fs::path& account : entries_of(bank, fs::file_type::directory)) {
            for (fs::path& file : entries_of(account, fs::file_type::regular)) files.push_back(std::move(file));
        }
    }
    return files;
}

// Digests of the inbox's regular files; one that cannot be read counts for nothing.
std::set<std::string> inbox_digests(const store::DataFolder& data) {
    std::set<std::string> digests;
    for (const fs::path& file : entries_of(data.inbox, fs::file_type::regular)) {
        if (Result<std::string> digest = file_sha256(file)) digests.insert(std::move(*digest));
    }
    return digests;
}

}  // namespace

Status remove_stray_statements(store::Connection& db, const Effects& effects) {
    const store::DataFolder& data = effects.data;
    KRV_TRY(store::Transaction tx, store::Transaction::begin(db, store::TxBehavior::immediate));
    KRV_TRY(const auto rows, (store::query_rows<std::optional<std::string>, std::string>(
                                 db, "SELECT file_path, file_sha256 FROM statement")));
    std::set<fs::path> named;
    std::set<std::string> filed_digests;  // of rows whose file lies where they say
    for (const auto& [file_path, sha256] : rows) {
        if (!file_path) continue;
        const fs::path path = under_root(*file_path, data);
        named.insert(path);
        if (has_type(path, fs::file_type::regular)) filed_digests.insert(sha256);
    }

    std::optional<std::set<std::string>> waiting;  // read only when a stray file is found
    for (const fs::path& file : filed_files(data)) {
        if (named.contains(file.lexically_normal())) continue;
        const Result<std::string> digest = file_sha256(file);
        if (!digest) continue;
        if (!filed_digests.contains(*digest)) {
            if (!waiting) waiting = inbox_digests(data);
            if (!waiting->contains(*digest)) continue;
        }
        (void)effects.writer.remove(file);
        // The account's folder, then the bank's, when nothing else lies there.
        (void)effects.writer.remove(file.parent_path());
        (void)effects.writer.remove(file.parent_path().parent_path());
    }
    return tx.commit();
}

}  // namespace korvelin::import
