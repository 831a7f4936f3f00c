#pragma once
// The version file beside the database and the copies made before an upgrade.
// `app-version` records which version last ran; when the running one differs (or the
// schema is older than the current one) the database is copied into `backups` as
// "korvelin-{tag}-{%Y%m%d-%H%M%S}.db", keeping the ten most recently written copies.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/writer.hpp"
#include "store/opener.hpp"

namespace korvelin::store::schema {

// Backs the database up when `running` differs from the recorded version or the
// schema is older, then records `running` (written beside and renamed over). Returns the
// copy written, if any. A failed copy leaves the version file as it was, so the next
// start tries again. `now` (local time) names the copy. A version file that is no
// regular file of the user's (a pipe, a device, a link) is refused with its name; one
// over 4 KiB counts as unreadable. The database is opened by `opener`, files and folders
// go through `writer`.
Result<std::optional<std::filesystem::path>> check_app_version(const std::filesystem::path& db_path,
                                                               std::string_view running,
                                                               std::chrono::local_seconds now,
                                                               const Opener& opener,
                                                               const files::Writer& writer);
// The recorded version, trimmed; none when the file is missing, unreadable, no regular
// file or blank.
std::optional<std::string> previous_app_version(const std::filesystem::path& db_path);
// Copies the database into the backups folder under a new name and prunes the folder
// to the ten newest copies, its name stamped with `now` (local time), with "-2", "-3" …
// after the stamp when a copy of that second is there already. None when there is no
// database file yet.
Result<std::optional<std::filesystem::path>> backup(const std::filesystem::path& db_path, std::string_view tag,
                                                    std::chrono::local_seconds now, const Opener& opener,
                                                    const files::Writer& writer);
// A consistent copy of the database at `target`. An existing file is never
// overwritten, and `target` appears only once the copy is complete.
Status vacuum_into(const std::filesystem::path& db_path, const std::filesystem::path& target,
                   const Opener& opener, const files::Writer& writer);
// Removes the ".korvelin-copy-*" files (and their journals) a backup killed midway left
// in the backups `folder`: only regular files of the user's that no running backup holds
// locked. Gives how many files went.
std::size_t sweep_left_copies(const std::filesystem::path& folder, const files::Writer& writer);
// ASCII letters, digits, "-" and "." stay; every other character becomes one "-".
std::string backup_tag(std::string_view tag);
// "korvelin-…" with the extension exactly "db": the only files pruning may delete.
bool is_backup_name(const std::filesystem::path& path);

}  // namespace korvelin::store::schema
