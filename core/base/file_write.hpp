#pragma once
// Writing a file of the user's data: the one road for the inbox, the version file
// beside the database and the copy a move makes across file systems. The caller says
// how the file is created, with which mode, and whether it must reach the disk first.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file_descriptor.hpp"
#include "base/file_read.hpp"
#include "base/result.hpp"

namespace korvelin::files {

enum class Creation {
    exclusive,  // only where nothing lies yet
    truncate,   // a new file, or an existing one emptied
};

struct WriteOptions {
    Creation creation = Creation::exclusive;
    ::mode_t mode = 0600;  // of a file created here; an existing file keeps its own
    bool sync = false;     // on disk before success is reported
    // Where the file written is left held, by the descriptor that wrote it (its identity
    // as written), when the write succeeds: what the caller goes on with is this very
    // file, whatever lies at its name by then.
    std::optional<HeldFile>* held = nullptr;
};

enum class WriteResult {
    written,
    target_exists,  // exclusive creation found the name taken: nothing was written
};

// From then on a write past the file-size limit fails with EFBIG instead of ending the
// program (SIGXFSZ ignored, once per process).
void ignore_file_size_signal();

// Writes all of `bytes` to `path`. A failure is the system's error text with errno as
// its code; a file this call created exclusively is removed again, so no partial file
// stays behind. A file created exclusively that must reach the disk (`sync`) is written
// unnamed in its folder and linked in whole, where the file system allows, so that not
// even a crash leaves part of it at the name. A file-size limit fails the write (EFBIG)
// rather than the program.
// A link at `path` is never followed: exclusive creation finds the name taken, and
// emptying refuses it with `link_refusal`.
Result<WriteResult> write_file(const std::filesystem::path& path, std::span<const std::byte> bytes,
                               const WriteOptions& options);

// The same with the whole content of the file `from`, read to its end.
Result<WriteResult> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                              const WriteOptions& options);

// Puts `bytes` at `path` whole: written and synced under a new name beside it, then
// renamed over whatever lay there, so a hard link at the name is never written through
// and a reader finds the old content or the new. A link at `path` is replaced, never
// followed. The new name is removed again when anything fails.
Status replace_file(const std::filesystem::path& path, std::span<const std::byte> bytes);

// What a streamed file is made of: `fill` hands its pieces, in order, to the sink it is
// given; the first failure of the sink or of `fill` ends the file.
using StreamSink = std::function<Status(std::string_view piece)>;
using StreamFill = std::function<Status(const StreamSink& sink)>;

// Puts at `path` whole what `fill` hands on, as replace_file puts bytes: written and
// synced under a new name beside it (0600), then renamed over whatever lay there. The
// new name is removed again when anything fails, so neither a half-written file nor the
// new name stays behind.
Status stream_file(const std::filesystem::path& path, const StreamFill& fill);

// A folder held open, for files written into it by its descriptor later on: whatever
// lies at the folder's name by then, the file lands in the folder that was opened.
// Opened once (O_RDONLY | O_DIRECTORY | O_CLOEXEC), links on the way followed: a linked
// documents folder or another disk is an ordinary place to write to, and the descriptor
// decides what it is, not the spelling. A failure is the system's error text with errno
// as its code.
Result<Descriptor> open_folder(const std::filesystem::path& folder);

// Whether the folder held at `folder` is `root` or lies anywhere below it: each folder
// from it up to "/" (through "..", each opened from the one below) is compared with the
// root by device and inode, so that no spelling, link or bind mount hides the root. A
// root that does not exist holds nothing; any other failure is the system's error text
// with errno as its code.
Result<bool> folder_within(int folder, const std::filesystem::path& root);

// The temporaries of stream_file_at: each write's own, named by this with "-", its
// process and a random part, and (alone) the fixed name older versions wrote through.
inline constexpr std::string_view kStreamTemporary = ".korvelin-new";
// Whether `name` is one of them: the fixed one, or "<kStreamTemporary>-<process>-<16 hex>".
bool is_stream_temporary(std::string_view name);

// "на месте {name} не обычный файл: он не заменяется": what stream_file_at says of a
// folder, link, device, pipe or socket at the name it was to write.
std::string not_a_file_refusal(std::string_view name);

// Puts `name` in the folder held at `folder` whole, as stream_file does by path, with
// every step relative to the descriptor: written unnamed there (O_TMPFILE) and synced,
// linked (through /proc/self/fd) at a temporary name of this write's own, renamed over
// `name` and the folder synced. Where the folder cannot hold an unnamed file (vfat, some
// FUSE file systems) the file is written at that temporary name itself (created
// exclusively, never through a link) and removed again on every failure. Only a regular
// file at `name` is replaced: anything else there is refused with not_a_file_refusal
// (code 0), before writing and again just before the rename. Each temporary is held locked (flock) while it is named; the temporaries an
// interrupted write left (regular files of this user's whose lock is free) are swept
// first, and nothing is ever waited for: two writes to one folder never meet. A failure
// about the temporary names it ("временный файл …: …", code 0); any other failure is the
// system's error text with errno as its code.
enum class Temporary {
    unnamed_first,  // O_TMPFILE where the folder takes it, else named
    named,          // at its temporary name from the first byte, as where O_TMPFILE is refused
};
Status stream_file_at(int folder, std::string_view name, const StreamFill& fill,
                      Temporary temporary = Temporary::unnamed_first);

// A file kept only to be locked (flock) by the programs on one data folder: opened for
// reading and writing without following a link or blocking, made (0600, empty) where
// nothing lies when `make` says so. Anything but a regular file of this user's is refused
// naming it (code 0); another failure is the system's error text with errno as its code.
Result<Descriptor> open_lock_file(const std::filesystem::path& path, bool make);

// Removes the file, link or empty folder at `path` (never what a link points to).
// A failure is the system's error text with errno as its code.
Status remove_entry(const std::filesystem::path& path);

// Narrows the folder of this user's at `path` to 0700, opened without following a
// link; refused as check_own_folder refuses.
Status narrow_folder(const std::filesystem::path& folder);

// Brings to disk a file another writer left unsynced (SQLite's VACUUM INTO): opened
// without following a link or blocking, and synced only when it is a regular file of
// this user's; else refused naming it (code 0), or the system's failure after its name.
Status sync_file(const std::filesystem::path& path);
// A folder whose new name must survive a crash. Best effort: the write itself already
// succeeded, so a failure here is not reported.
void sync_folder(const std::filesystem::path& folder);

// The sentence that refuses a link found where a file or folder of the user's data
// belongs: nothing is written through it.
std::string link_refusal(const std::filesystem::path& path);

// Refuses to go on unless `folder` is a folder of this user's and no link: its own name
// is opened without following a link and its owner checked on what was opened. The
// folders above it are the caller's to trust (the data folder may itself be a link).
// A link or another user's folder is refused with a sentence naming it (code 0); any
// other failure is the system's error text with errno as its code.
Status check_own_folder(const std::filesystem::path& folder);

// Refuses to go on when the data root `root` belongs to another user, as check_own_folder
// refuses: a link at the root itself is followed (the root may be one). A missing root
// passes, since whoever makes it makes it the user's.
Status check_own_root(const std::filesystem::path& root);

// `folder` made with its missing parents as create_private_folders makes them (none for
// the empty path, the current folder), then checked as check_own_folder checks it.
Status create_own_folder(const std::filesystem::path& folder);

// Creates `folder` with every missing parent, each 0700: the user's money is for the
// user alone (a umask only ever takes bits away). Folders that exist keep their mode.
// A file where a folder belongs is refused naming it (code 0); any other failure is the
// system's error text with errno as its code.
Status create_private_folders(const std::filesystem::path& folder);

}  // namespace korvelin::files
