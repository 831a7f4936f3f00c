#include "bank/agreement_numbers.hpp"

#include <sys/stat.h>

#include <ctime>

#include "base/file_read.hpp"
#include "base/sha256.hpp"
#include "pdf/statement_size.hpp"

namespace korvelin::bank::agreement {

namespace {

// What a file at a name is, as far as telling it changed goes: a rewrite in place changes
// the modification time, a replacement the inode. Either can be put back as it was (a
// time restored with `touch -r`, a new file on a freed inode of the same size and time);
// the change time cannot: any write, rename or time set moves it, and no user tool sets it.
struct FileStamp {
    files::FileIdentity identity;
    std::timespec modified{};
    std::timespec changed{};

    bool operator==(const FileStamp& other) const {
        const auto same = [](const std::timespec& a, const std::timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return identity == other.identity && same(modified, other.modified) && same(changed, other.changed);
    }
};

FileStamp stamp_of(const struct stat& status) {
    return FileStamp{files::FileIdentity{status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size)},
                     status.st_mtim, status.st_ctim};
}

// The regular file at `file` now, a link not followed; none for anything else or nothing.
std::optional<FileStamp> stamp_at(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return stamp_of(status);
}

}  // namespace

// One statement's number once read, with the file it was read from; its lock held by the
// one who reads it.
struct KeptNumbers::Entry {
    std::mutex reading;
    std::optional<std::optional<std::string>> number;
    FileStamp read_from;
};

std::string changed_file_text(const std::filesystem::path& file) {
    return "файл выписки изменён после импорта: " + file.string();
}

Result<std::optional<std::string>> kept_number(KeptNumbers& numbers, const std::filesystem::path& file,
                                               const StatementKey& key, const ReadNumber& read) {
    std::shared_ptr<KeptNumbers::Entry> entry;
    {
        const std::lock_guard lock(numbers.lock);
        std::shared_ptr<KeptNumbers::Entry>& found = numbers.entries[{key.id, key.sha256}];
        if (!found) found = std::make_shared<KeptNumbers::Entry>();
        entry = found;
    }
    const std::lock_guard reading(entry->reading);
    if (entry->number && stamp_at(file) == entry->read_from) return *entry->number;
    entry->number.reset();
    // Read whole through one descriptor, hashed, and only then parsed: the bytes parsed
    // are the bytes hashed, whatever happens at the name meanwhile.
    KRV_TRY(const files::IdentifiedFile whole, files::read_identified_file(file, pdf::kMaxStatementBytes));
    if (sha256::hex_of(whole.bytes) != key.sha256) return fail(changed_file_text(file));
    struct stat status {};
    const bool stamped = ::fstat(whole.file.fd->get(), &status) == 0;
    Result<std::optional<std::string>> number = read(whole.bytes);
    if (number && stamped) {
        entry->number = *number;
        entry->read_from = stamp_of(status);
    }
    return number;
}

}  // namespace korvelin::bank::agreement
