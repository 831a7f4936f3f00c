#pragma once
// Counts the transactions committed by every SQLite connection opened while a counter
// lives, whoever opens it (a command opens its own): each new connection gets a commit
// hook. A read that writes nothing commits nothing. One counter at a time.
#include <cstdint>

namespace korvelin::testing {

class CommitCounter {
public:
    CommitCounter();
    ~CommitCounter();
    CommitCounter(const CommitCounter&) = delete;
    CommitCounter& operator=(const CommitCounter&) = delete;

    std::uint64_t commits() const;
};

}  // namespace korvelin::testing
