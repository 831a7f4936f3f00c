#include "import/stray_statements.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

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

// The paths the statement rows name, as they stand now.
Result<std::set<fs::path>> named_paths(store::Connection& db, const store::DataFolder& data) {
    KRV_TRY(const auto rows, (store::query_rows<std::optional<std::string>>(db, "SELECT file_path FROM statement")));
    std::set<fs::path> named;
    for (const auto& [file_path] : rows) {
        if (file_path) named.insert(under_root(*file_path, data));
    }
    return named;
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

bool same_inode(const files::FileIdentity& a, const files::FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

// The stray and its twin held open, when both still are what was looked at.
std::optional<StrayTwin> held_pair(const fs::path& stray, const files::FileIdentity& stray_file, const fs::path& twin,
                                   const files::FileIdentity& twin_file) {
    Result<files::HeldFile> held_stray = files::hold_regular_file(stray);
    Result<files::HeldFile> held_twin = files::hold_regular_file(twin);
    if (!held_stray || !held_twin || held_stray->identity != stray_file || held_twin->identity != twin_file)
        return std::nullopt;
    return StrayTwin{stray, std::move(*held_stray), twin, std::move(*held_twin), true};
}

// The pair compared again, just before the stray's removal, through the files held since
// the first comparison: a rewrite in place between the two is met here.
bool still_alike(const StrayTwin& found) {
    Result<files::HeldComparison> again = files::compare_held_files(found.stray, found.stray_file, found.twin,
                                                                    found.twin_file, found.stray_file.identity.size);
    return again && again->same;
}

}  // namespace

Result<std::vector<StrayTwin>> find_strays_with_twins(store::Connection& db, const store::DataFolder& data,
                                                      std::uint64_t order_seed) {
    KRV_TRY(const std::set<fs::path> named, named_paths(db, data));
    // The twins by size: the files at the rows' names, then the inbox's files.
    std::map<std::uint64_t, std::vector<fs::path>> twins;
    for (const fs::path& path : named) {
        if (const std::optional<files::FileIdentity> file = files::identity_at(path)) twins[file->size].push_back(path);
    }
    for (fs::path& path : entries_of(data.inbox, fs::file_type::regular)) {
        if (const std::optional<files::FileIdentity> file = files::identity_at(path))
            twins[file->size].push_back(std::move(path));
    }

    // A stray is read only when a twin of its size exists and it is no larger than a
    // statement may be: any other file is left as it is, unread.
    std::vector<std::pair<fs::path, files::FileIdentity>> strays;
    for (fs::path& path : filed_files(data)) {
        if (named.contains(path.lexically_normal())) continue;
        const std::optional<files::FileIdentity> file = files::identity_at(path);
        if (!file || file->size > pdf::kMaxStatementBytes || !twins.contains(file->size)) continue;
        strays.emplace_back(std::move(path), *file);
    }
    // In no fixed order: strays that differ from their twins only late, and stay, cannot
    // hold the reading to themselves start after start.
    std::shuffle(strays.begin(), strays.end(), std::mt19937_64{order_seed});

    std::vector<StrayTwin> found;
    std::uint64_t left = kStraySweepReadBytes;
    for (const auto& [stray, stray_file] : strays) {
        if (found.size() == kStraySweepMostFound) break;
        for (const fs::path& twin : twins.at(stray_file.size)) {
            const std::optional<files::FileIdentity> twin_file = files::identity_at(twin);
            if (!twin_file) continue;
            // One file under two names holds the same bytes under both: nothing to read.
            if (same_inode(stray_file, *twin_file)) {
                if (std::optional<StrayTwin> pair = held_pair(stray, stray_file, twin, *twin_file))
                    found.push_back(std::move(*pair));
                break;
            }
            // Both files once, and once more should they be alike: a pair that could
            // pass the bound waits for a later start.
            const std::uint64_t compare_once = 2 * stray_file.size;
            if (2 * compare_once > left) break;
            Result<files::Comparison> compared = files::compare_regular_files(stray, twin, stray_file.size);
            if (!compared) continue;
            left -= compared->bytes_read;
            if (compared->same) {
                left -= compare_once;  // kept for the comparison again before the removal
                found.push_back({stray, std::move(compared->first), twin, std::move(compared->second), false});
                break;
            }
        }
    }
    return found;
}

Status remove_strays(store::Connection& db, const std::vector<StrayTwin>& strays, const Effects& effects) {
    KRV_TRY(store::Transaction tx, store::Transaction::begin(db, store::TxBehavior::immediate));
    KRV_TRY(const std::set<fs::path> named, named_paths(db, effects.data));
    for (const StrayTwin& found : strays) {
        // A row committed since, or another file at either name since they were read
        // (their own are held, so no other file can take their inodes), and the stray stays.
        if (named.contains(found.stray.lexically_normal())) continue;
        if (!files::still_names(found.stray, found.stray_file) || !files::still_names(found.twin, found.twin_file))
            continue;
        if (!found.one_file && !still_alike(found)) continue;
        (void)effects.writer.remove(found.stray);
        // The account's folder, then the bank's, when nothing else lies there.
        (void)effects.writer.remove(found.stray.parent_path());
        (void)effects.writer.remove(found.stray.parent_path().parent_path());
    }
    return tx.commit();
}

Status remove_stray_statements(store::Connection& db, const Effects& effects, std::uint64_t order_seed) {
    KRV_TRY(const std::vector<StrayTwin> strays, find_strays_with_twins(db, effects.data, order_seed));
    return remove_strays(db, strays, effects);
}

}  // namespace korvelin::import
