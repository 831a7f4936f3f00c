#pragma once
// Statements an import parsed whose contract no account holds yet: kept in memory with
// the inbox file they were read from, by its name and the digest of its bytes, so that
// the adoption of that file does not parse the same bytes again. A bank file's mapped
// statements are kept likewise with all else that decided their mapping, so that its
// adoption neither reads nor maps the file again. Nothing of it is written anywhere:
// after a restart an adoption parses the file as before. Bounded by the operations held,
// the oldest dropped first. Safe to use from several commands at once.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "import/bank_file.hpp"
#include "import/inbox.hpp"

namespace korvelin::import {

// What decides a bank file's mapped statements beside its bytes: the choices it was read
// with, and every saved profile as stored (profiles_as_stored), since a profile added,
// edited or deleted may match, map or refuse it otherwise.
struct BankFileReading {
    FileChoices choices;
    std::string profiles;
};

// Whether two readings map a file alike: equal in every part, typed balances as written.
bool same_reading(const BankFileReading& a, const BankFileReading& b);

// A bank file's statements as its reading mapped them, before the account's history
// settled their levels (map_bank_file): that depends on the database when it is stored.
// The bytes are kept to be compared whole: an adoption need not hash them again.
struct KeptBankFile {
    std::string bytes;
    std::string sha256;  // of the bytes
    BankFileReading reading;
    MappedBankFile mapped;
};

// Ten statements of a thousand pages (a hundred MB or so): far more than a user leaves
// waiting for adoption.
inline constexpr std::size_t kKeptOperations = 200'000;
// The bank files' own bytes held beside: two files of a statement's largest size.
inline constexpr std::size_t kKeptBytes = 100ull << 20;

class KeptStatements {
public:
    explicit KeptStatements(std::size_t max_operations = kKeptOperations, std::size_t max_bytes = kKeptBytes)
        : max_operations_(max_operations), max_bytes_(max_bytes) {}

    // Keeps `read` for the inbox file `file_name`, in place of what was kept for that
    // name; a statement of more operations than the bound is not kept.
    void keep(const std::string& file_name, std::shared_ptr<const InboxStatement> read);
    // What was kept for `file_name` when it was read from bytes of the digest `sha256`;
    // null otherwise, and a statement kept for other bytes is dropped.
    std::shared_ptr<const InboxStatement> find(const std::string& file_name, const std::string& sha256);
    // Keeps `file`'s statements, read from `bytes`, for the inbox file `file_name` in place
    // of what was kept for that name; a file of more operations or bytes than the bounds is
    // not kept, nor are its bytes copied.
    void keep_bank_file(const std::string& file_name, std::string_view bytes, KeptBankFile file);
    // Whether a bank file's statements are kept for that name, for whatever reading.
    bool holds_bank_file(const std::string& file_name) const;
    // The statements kept for `file_name` when they were mapped from these very bytes by
    // this very reading, handed over and no longer kept (their adoption stores them or
    // keeps them again); none otherwise, and statements kept for other bytes or another
    // reading are dropped.
    std::optional<KeptBankFile> take_bank_file(const std::string& file_name, std::string_view bytes,
                                               const BankFileReading& reading);
    // Forgets what was kept for that name.
    void drop(const std::string& file_name);
    // Forgets every statement read from bytes of this digest: they are stored and filed.
    void drop_digest(const std::string& sha256);

    std::size_t size() const;

private:
    // One of the two: a PDF's statement or a bank file's.
    struct Entry {
        std::shared_ptr<const InboxStatement> read;
        std::unique_ptr<KeptBankFile> file;
        std::size_t operations = 0;
        std::size_t bytes = 0;
        std::uint64_t order = 0;
        const std::string& sha256() const { return read ? read->sha256 : file->sha256; }
    };
    void put(const std::string& file_name, Entry entry);
    void erase(std::map<std::string, Entry>::iterator at);

    const std::size_t max_operations_;
    const std::size_t max_bytes_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> kept_;
    std::size_t operations_ = 0;
    std::size_t bytes_ = 0;
    std::uint64_t next_order_ = 0;
};

}  // namespace korvelin::import
