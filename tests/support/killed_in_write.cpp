/*
 * Forks the work, stops it at every system call through ptrace and kills it on entry to the chosen
 * write. The child stops itself first, so the parent can set its options before any work is done.
 * After that one loop waits for any thread of the child, sorts the stop into system call, new
 * thread or ordinary signal, and lets the thread run on to its next stop.
 */
#include "support/killed_in_write.hpp"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <map>
#include <stdexcept>

namespace korvelin::testing {
namespace {

bool is_write(long call) {
    switch (call) {
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_pwritev:
        case SYS_pwritev2:
            return true;
        default:
            return false;
    }
}

// What the child's descriptor `fd` names, "" when it is none.
std::string path_of(pid_t pid, long fd) {
    std::array<char, 4096> target{};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
    return n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

KilledRun run_killed_at_write(const std::function<int()>& work, const std::string& prefix, int nth) {
#if !defined(__x86_64__)
    (void)work;
    (void)prefix;
    (void)nth;
    throw std::runtime_error("the write is watched on x86-64 only");
#else
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        // The child leaves through _exit, so exit handlers and buffered output copied from the
        // parent are not run twice.
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
        ::raise(SIGSTOP);
        ::_exit(work());
    }
    KilledRun run;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) throw std::runtime_error("the child did not stop");
    // The options mark system call stops with bit 0x80, trace new threads from their start, and
    // kill the child if the tracer dies.
    if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL) != 0)
        throw std::runtime_error("ptrace options");
    // Per thread: whether its next syscall stop is an entry (they alternate with exits).
    std::map<pid_t, bool> entering = {{pid, true}};
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr) != 0) throw std::runtime_error("ptrace");
    for (;;) {
        // Waits for any child, threads included, so the caller should have no other children
        // running.
        const pid_t tid = ::waitpid(-1, &status, __WALL);
        if (tid < 0) throw std::runtime_error("waitpid");
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            entering.erase(tid);
            // A thread's end is not the run's end; only the first process's exit gives the result.
            if (tid != pid) continue;
            run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return run;
        }
        if (!WIFSTOPPED(status)) continue;
        const int signal = WSTOPSIG(status);
        int pass_on = 0;
        if (signal == (SIGTRAP | 0x80)) {
            auto [thread, fresh] = entering.try_emplace(tid, true);
            const bool entry = thread->second;
            thread->second = !entry;
            user_regs_struct regs{};
            // orig_rax holds the call number and rdi its first argument, the descriptor. The count
            // grows only for a matching write: with nth 3, two go through and the third is killed
            // before the kernel carries it out. Threads share descriptors, so the path is looked
            // up under the process id.
            if (entry && ::ptrace(PTRACE_GETREGS, tid, nullptr, &regs) == 0 && is_write(static_cast<long>(regs.orig_rax)) &&
                path_of(pid, static_cast<long>(regs.rdi)).starts_with(prefix) && ++run.writes >= nth) {
                ::kill(pid, SIGKILL);
                run.killed = true;
                // Every thread's end is reaped, the process's last.
                for (pid_t ended; (ended = ::waitpid(-1, &status, __WALL)) > 0;)
                    if (ended == pid && (WIFEXITED(status) || WIFSIGNALED(status))) break;
                return run;
            }
        } else if (signal == SIGTRAP && (status >> 16) != 0) {
            // A thread started (its own first stop comes as a SIGSTOP).
        } else if (signal == SIGSTOP && !entering.contains(tid)) {
            // This stop comes from tracing, so it is swallowed; passing it on would stop the new
            // thread.
            entering.emplace(tid, true);
        } else {
            pass_on = signal;  // a signal of its own: delivered
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, pass_on);
    }
#endif
}

}  // namespace korvelin::testing
