#pragma once
// Statements an import parsed whose contract no account holds yet: kept in memory with
// the inbox file they were read from, by its name and the digest of its bytes, so that
// the adoption of that file does not parse the same bytes again. Nothing of it is
// written anywhere: after a restart an adoption parses the file as before. Bounded by
// the operations held, the oldest dropped first. Safe to use from several commands at once.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "import/inbox.hpp"

namespace korvelin::import {

// Ten statements of a thousand pages (a hundred MB or so): far more than a user leaves
// waiting for adoption.
inline constexpr std::size_t kKeptOperations = 200'000;

class KeptStatements {
public:
    explicit KeptStatements(std::size_t max_operations = kKeptOperations) : max_operations_(max_operations) {}

    // Keeps `read` for the inbox file `file_name`, in place of what was kept for that
    // name; a statement of more operations than the bound is not kept.
    void keep(const std::string& file_name, std::shared_ptr<const InboxStatement> read);
    // What was kept for `file_name` when it was read from bytes of the digest `sha256`;
    // null otherwise, and a statement kept for other bytes is dropped.
    std::shared_ptr<const InboxStatement> find(const std::string& file_name, const std::string& sha256);
    // Forgets what was kept for that name.
    void drop(const std::string& file_name);
    // Forgets every statement read from bytes of this digest: they are stored and filed.
    void drop_digest(const std::string& sha256);

    std::size_t size() const;

private:
    struct Entry {
        std::shared_ptr<const InboxStatement> read;
        std::uint64_t order = 0;
    };
    void erase(std::map<std::string, Entry>::iterator at);

    const std::size_t max_operations_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> kept_;
    std::size_t operations_ = 0;
    std::uint64_t next_order_ = 0;
};

}  // namespace korvelin::import
