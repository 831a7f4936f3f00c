#include "import/kept_statements.hpp"

#include <algorithm>

namespace korvelin::import {

void KeptStatements::keep(const std::string& file_name, std::shared_ptr<const InboxStatement> read) {
    std::lock_guard lock(mutex_);
    if (auto found = kept_.find(file_name); found != kept_.end()) erase(found);
    const std::size_t operations = read ? read->statement.operations.size() : 0;
    if (!read || operations > max_operations_) return;
    while (!kept_.empty() && operations_ + operations > max_operations_) {
        erase(std::min_element(kept_.begin(), kept_.end(),
                               [](const auto& a, const auto& b) { return a.second.order < b.second.order; }));
    }
    kept_.emplace(file_name, Entry{std::move(read), next_order_++});
    operations_ += operations;
}

std::shared_ptr<const InboxStatement> KeptStatements::find(const std::string& file_name, const std::string& sha256) {
    std::lock_guard lock(mutex_);
    const auto found = kept_.find(file_name);
    if (found == kept_.end()) return nullptr;
    if (found->second.read->sha256 != sha256) {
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
        auto next = std::next(at);
        if (at->second.read->sha256 == sha256) erase(at);
        at = next;
    }
}

std::size_t KeptStatements::size() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
}

void KeptStatements::erase(std::map<std::string, Entry>::iterator at) {
    operations_ -= at->second.read->statement.operations.size();
    kept_.erase(at);
}

}  // namespace korvelin::import
