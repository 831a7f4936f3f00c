#pragma once
// The key to a writing connection. Every way core opens the database for writing
// (Connection::open in a writing mode, schema::open_rw, Opener::write, an import's
// Effects) takes one by reference, and only three can make one: the own-write guard of the
// running program (state::OwnWriteGuard), the program's start, which writes before any
// command runs (main::ProgramStart, app/program_start.*), and the opener's roll-back of
// a journal a crash left hot (opener.cpp). A command that would write without the guard
// does not compile («is private within this context»). Tests and test tools take theirs
// from the test-only library (testing::TestWriteKeys, tests/support/write_key.*), which
// no target of the program links.
//
// The one place core names what lies above it: the friends are only declared here, never
// included, so the layers stay as they are.
#include <filesystem>

#include "base/result.hpp"

namespace korvelin::state {
struct OwnWriteGuard;
}
namespace korvelin::main {
struct ProgramStart;
}
namespace korvelin::testing {
struct TestWriteKeys;
}

namespace korvelin::store {

class WriteKey {
public:
    // Neither copied nor moved: a key is handed on by reference and lives no longer than
    // whoever made it (the guard's scope), so no command keeps one for later.
    WriteKey(const WriteKey&) = delete;
    WriteKey& operator=(const WriteKey&) = delete;

private:
    WriteKey() = default;

    friend struct state::OwnWriteGuard;
    friend struct main::ProgramStart;
    friend struct testing::TestWriteKeys;
    // The opener's recover (opener.cpp): a short writer that rolls back what a crash left
    // half-written. Declared only here, so nothing else can call it.
    friend Status roll_back_hot_journal(const std::filesystem::path& database);
};

}  // namespace korvelin::store
