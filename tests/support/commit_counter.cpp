#include "support/commit_counter.hpp"

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

namespace korvelin::testing {
namespace {

std::atomic<std::uint64_t> committed{0};
// Hooks outlive their counter on connections still open: they count only while one lives.
std::atomic<bool> counting{false};

int on_commit(void*) {
    if (counting.load()) committed.fetch_add(1);
    return 0;  // the commit goes on
}

int on_open(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, on_commit, nullptr);
    return SQLITE_OK;
}

void (*entry())() { return reinterpret_cast<void (*)()>(&on_open); }

}  // namespace

CommitCounter::CommitCounter() {
    if (counting.exchange(true)) throw std::logic_error("one commit counter at a time");
    committed = 0;
    if (sqlite3_auto_extension(entry()) != SQLITE_OK) throw std::runtime_error("sqlite3_auto_extension failed");
}

CommitCounter::~CommitCounter() {
    sqlite3_cancel_auto_extension(entry());
    counting = false;
}

std::uint64_t CommitCounter::commits() const { return committed.load(); }

}  // namespace korvelin::testing
