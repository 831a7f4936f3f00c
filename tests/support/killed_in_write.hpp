#pragma once
// A piece of work run in a process of its own and killed inside its write: the process
// is watched through ptrace and gets SIGKILL as it enters its n-th write to a file whose
// path starts with a given prefix (a database and its journal), so the kill lands at a
// point of the write chosen by counting, whatever the machine's speed.
#include <functional>
#include <string>

namespace korvelin::testing {

struct KilledRun {
    bool killed = false;  // false: the work ended before its n-th write
    int writes = 0;       // writes to the files seen, the one it was killed at included
    int exit_code = -1;   // when it ended by itself
};

// Runs `work` in a forked child (its return value the exit code) and kills it on entering
// write number `nth` (counted from 1) to a file under `prefix`; `nth` past its writes
// lets it end and counts them. Writes of other threads or processes are not seen.
KilledRun run_killed_at_write(const std::function<int()>& work, const std::string& prefix, int nth);

}  // namespace korvelin::testing
