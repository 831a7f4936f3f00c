// The reading child's program: reads one statement PDF for its parent and ends
// (shell/reading_mode.hpp). It is started only from the copy its parent keeps in a
// sealed memory file, never from a file on disk.
#include <signal.h>
#include <sys/prctl.h>

#include "shell/reading_mode.hpp"

namespace {

// The child's first act, before any library's initialiser runs: it dies with its parent.
// An executable's pre-initialisers run before those of the libraries it loads.
void die_with_parent(int, char**, char**) { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }

[[gnu::section(".preinit_array"), gnu::used]] void (*const first_act)(int, char**, char**) = die_with_parent;

}  // namespace

int main(int argc, char** argv) { return korvelin::shell::reading_mode(argc, argv); }
