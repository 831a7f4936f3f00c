#include "import/stray_statements.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/sha256.hpp"
#include "pdf/statement_size.hpp"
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

// The size of a regular file, links never followed; none for anything else.
std::optional<std::uint64_t> regular_size(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

// The digest of a file no larger than a statement may be; a file that cannot be read, or
// grew past that, counts for nothing.
std::optional<std::string> digest_of(const fs::path& file) {
    Result<std::string> digest = sha256::hex_of_file(file.string(), pdf::kMaxStatementBytes);
    if (!digest) return std::nullopt;
    return std::move(*digest);
}

// Digests of the inbox's regular files of the sizes given; others are left unread.
std::set<std::string> inbox_digests(const store::DataFolder& data, const std::set<std::uint64_t>& sizes) {
    std::set<std::string> digests;
    for (const fs::path& file : entries_of(data.inbox, fs::file_type::regular)) {
        const std::optional<std::uint64_t> size = regular_size(file);
        if (!size || !sizes.contains(*size)) continue;
        if (std::optional<std::string> digest = digest_of(file)) digests.insert(std::move(*digest));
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
    // Digests of the rows whose file lies where they say, by that file's size.
    std::map<std::uint64_t, std::set<std::string>> filed_digests;
    for (const auto& [file_path, sha256] : rows) {
        if (!file_path) continue;
        const fs::path path = under_root(*file_path, data);
        named.insert(path);
        if (const std::optional<std::uint64_t> size = regular_size(path)) filed_digests[*size].insert(sha256);
    }
    std::set<std::uint64_t> inbox_sizes;
    for (const fs::path& file : entries_of(data.inbox, fs::file_type::regular)) {
        if (const std::optional<std::uint64_t> size = regular_size(file)) inbox_sizes.insert(*size);
    }

    // A stray file is read only when a twin of its size may exist and it is no larger
    // than a statement may be: any other file is left as it is, unread.
    std::vector<std::pair<fs::path, std::uint64_t>> strays;
    std::set<std::uint64_t> stray_sizes;
    for (fs::path& file : filed_files(data)) {
        if (named.contains(file.lexically_normal())) continue;
        const std::optional<std::uint64_t> size = regular_size(file);
        if (!size || *size > pdf::kMaxStatementBytes) continue;
        if (!filed_digests.contains(*size) && !inbox_sizes.contains(*size)) continue;
        stray_sizes.insert(*size);
        strays.emplace_back(std::move(file), *size);
    }

    std::optional<std::set<std::string>> waiting;  // read only when a stray may be waiting there
    for (const auto& [file, size] : strays) {
        const std::optional<std::string> digest = digest_of(file);
        if (!digest) continue;
        const auto filed = filed_digests.find(size);
        if (filed == filed_digests.end() || !filed->second.contains(*digest)) {
            if (!inbox_sizes.contains(size)) continue;
            if (!waiting) waiting = inbox_digests(data, stray_sizes);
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
