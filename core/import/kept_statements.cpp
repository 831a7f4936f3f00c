/*
 * Keeps parsed statements in a map by inbox file name, under one mutex and within two totals,
 * operations and bytes. Both keep methods go through put, which replaces the name's entry and
 * drops the oldest ones to make room. Removals go through erase, which keeps the totals in step
 * with the map. put and erase take no lock themselves: the public methods call them with the mutex
 * held, and locking again would deadlock.
 */
#include "import/kept_statements.hpp"

#include <algorithm>

namespace korvelin::import {
namespace {

bool same_balances(const std::optional<bankfiles::TypedBalances>& a, const std::optional<bankfiles::TypedBalances>& b) {
    // Two absent balances are equal; one absent and one present are not.
    if (!a || !b) return !a && !b;
    return a->opening.to_string() == b->opening.to_string() && a->closing.to_string() == b->closing.to_string();
}

std::size_t operations_of(const MappedBankFile& file) {
    std::size_t operations = 0;
    for (const statement::Statement& st : file.mapped.statements) operations += st.operations.size();
    return operations;
}

}  // namespace

bool same_reading(const BankFileReading& a, const BankFileReading& b) {
    return a.choices.profile == b.choices.profile &&
           a.choices.choices.accept_unchecked == b.choices.choices.accept_unchecked &&
           same_balances(a.choices.choices.balances, b.choices.choices.balances) && a.profiles == b.profiles;
}

void KeptStatements::keep(const std::string& file_name, std::shared_ptr<const InboxStatement> read) {
    std::lock_guard lock(mutex_);
    // Counted before `read` is moved into the entry. A null `read` counts zero, and put then only
    // removes what the name held.
    const std::size_t operations = read ? read->statement.operations.size() : 0;
    put(file_name, Entry{.read = std::move(read), .file = nullptr, .operations = operations});
}

void KeptStatements::keep_bank_file(const std::string& file_name, std::string_view bytes, KeptBankFile file) {
    std::lock_guard lock(mutex_);
    const std::size_t operations = operations_of(file.mapped);
    // Checked before the bytes are copied; the name's older entry still goes, since the newer
    // reading has superseded it.
    if (operations > max_operations_ || bytes.size() > max_bytes_) {
        if (auto found = kept_.find(file_name); found != kept_.end()) erase(found);
        return;
    }
    file.bytes = std::string(bytes);
    put(file_name, Entry{.read = nullptr,
                         .file = std::make_unique<KeptBankFile>(std::move(file)),
                         .operations = operations,
                         .bytes = bytes.size()});
}

bool KeptStatements::holds_bank_file(const std::string& file_name) const {
    std::lock_guard lock(mutex_);
    const auto found = kept_.find(file_name);
    return found != kept_.end() && found->second.file;
}

std::optional<KeptBankFile> KeptStatements::take_bank_file(const std::string& file_name, std::string_view bytes,
                                                           const BankFileReading& reading) {
    std::lock_guard lock(mutex_);
    const auto found = kept_.find(file_name);
    if (found == kept_.end()) return std::nullopt;
    std::optional<KeptBankFile> taken;
    const KeptBankFile* file = found->second.file.get();
    // Moving the file out does not upset the totals: erase subtracts the counts stored in the
    // entry, not the file's own. An entry holding no bank file gives none and is erased as well.
    if (file && file->bytes == bytes && same_reading(file->reading, reading)) taken = std::move(*found->second.file);
    erase(found);
    return taken;
}

std::shared_ptr<const InboxStatement> KeptStatements::find(const std::string& file_name, const std::string& sha256) {
    std::lock_guard lock(mutex_);
    const auto found = kept_.find(file_name);
    if (found == kept_.end()) return nullptr;
    // A bank file's entry of the same digest stays and gives null, since its `read` is empty; one
    // of another digest is erased.
    if (found->second.sha256() != sha256) {
        erase(found);
        return nullptr;
    }
    return found->second.read;
}

void KeptStatements::drop(const std::string& file_name) {
    std::lock_guard lock(mutex_);
    if (auto found = kept_.find(file_name); found != kept_.end()) erase(found);
}

void KeptStatements::drop_digest(const std::string& sha256) {
    std::lock_guard lock(mutex_);
    for (auto at = kept_.begin(); at != kept_.end();) {
        // Taken before the erase, which invalidates `at` but no other iterator of the map.
        auto next = std::next(at);
        if (at->second.sha256() == sha256) erase(at);
        at = next;
    }
}

std::size_t KeptStatements::size() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
}

void KeptStatements::put(const std::string& file_name, Entry entry) {
    // The old entry goes first, so it neither counts against the new one nor survives when the new
    // one is refused.
    if (auto found = kept_.find(file_name); found != kept_.end()) erase(found);
    if ((!entry.read && !entry.file) || entry.operations > max_operations_ || entry.bytes > max_bytes_) return;
    // With a bound of 200000 operations, 150000 held and 60000 arriving, the oldest go until at
    // most 140000 remain. The entry fits alone by the check above, so an empty map always has
    // room.
    while (!kept_.empty() && (operations_ + entry.operations > max_operations_ || bytes_ + entry.bytes > max_bytes_)) {
        erase(std::min_element(kept_.begin(), kept_.end(),
                               [](const auto& a, const auto& b) { return a.second.order < b.second.order; }));
    }
    // A name kept again becomes the newest; find does not renew the order.
    entry.order = next_order_++;
    operations_ += entry.operations;
    bytes_ += entry.bytes;
    kept_.emplace(file_name, std::move(entry));
}

void KeptStatements::erase(std::map<std::string, Entry>::iterator at) {
    // The totals are reduced first, while `at` still points at a live entry.
    operations_ -= at->second.operations;
    bytes_ -= at->second.bytes;
    kept_.erase(at);
}

}  // namespace korvelin::import
