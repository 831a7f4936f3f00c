#include "bank/agreement_numbers.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace korvelin::bank::agreement {
namespace {

// One statement's number once read; its lock held by the one who reads it.
struct Entry {
    std::mutex reading;
    std::optional<std::optional<std::string>> number;
};

using Key = std::tuple<std::string, std::int64_t, std::string>;

struct Kept {
    std::mutex lock;
    std::map<Key, std::shared_ptr<Entry>> entries;
};

// For the process's life, never destroyed: a command may still ask while it ends.
Kept& kept() {
    static Kept* const numbers = new Kept;
    return *numbers;
}

}  // namespace

Result<std::optional<std::string>> kept_number(const StatementKey& key, const ReadNumber& read) {
    std::shared_ptr<Entry> entry;
    {
        Kept& numbers = kept();
        const std::lock_guard lock(numbers.lock);
        std::shared_ptr<Entry>& found = numbers.entries[Key{key.data_root.string(), key.id, key.sha256}];
        if (!found) found = std::make_shared<Entry>();
        entry = found;
    }
    const std::lock_guard reading(entry->reading);
    if (entry->number) return *entry->number;
    Result<std::optional<std::string>> number = read();
    if (number) entry->number = *number;
    return number;
}

}  // namespace korvelin::bank::agreement
