#include "shell/reading_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "shell/pdf_answer.hpp"
#include "shell/reading_mode.hpp"

#ifndef MFD_EXEC
// Linux 6.3 and later: the memory file may be run whatever vm.memfd_noexec asks of files
// that say nothing. Older kernels refuse the flag (EINVAL), and run any memory file.
#define MFD_EXEC 0x0010U
#endif

namespace korvelin::shell {
namespace {

std::string noexec_refusal() { return "настройка системы vm.memfd_noexec=2 запрещает запускать чтение файла из памяти"; }

std::string not_started() { return "чтение файла не запустилось"; }

// A descriptor above the standard three, so that setting up the child's never closes it.
int above_standard(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

struct ReadingProgram {
    int fd = -1;
    std::string refusal;
};

ReadingProgram written_program() {
    const std::span<const unsigned char> image = reading_child_image();
    int fd = ::memfd_create(kReadingChildName, MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
    if (fd < 0 && errno == EINVAL) fd = ::memfd_create(kReadingChildName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return {-1, errno == EACCES ? noexec_refusal() : not_started()};
    fd = above_standard(fd);
    // Sealed, nothing can change the program under its children, nor unseal it.
    constexpr int seals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
    if (fd < 0 || !write_all(fd, std::string_view(reinterpret_cast<const char*>(image.data()), image.size())) ||
        ::fcntl(fd, F_ADD_SEALS, seals) != 0) {
        if (fd >= 0) ::close(fd);
        return {-1, not_started()};
    }
    return {fd, {}};
}

// The child, between vfork and its own program, shares this process's memory and stack:
// system calls only, nothing that takes a lock or allocates. Its failure to start is left
// in `error`, which the parent reads once the child has gone on or ended.
struct Prepared {
    int program;
    int input;
    int output;
    char* const* argv;
    char* const* envp;
    volatile int* error;
};

[[noreturn, gnu::noinline]] void become_child(const Prepared& p) {
    // Whatever this process handles, blocks or ignores, the child does not. Its handlers
    // are its own from the fork on; the signals stay blocked until they are reset.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
    // Input and output moved off the standard three first, where a process started without
    // them may have them.
    const int input = p.input > STDERR_FILENO ? p.input : ::fcntl(p.input, F_DUPFD, STDERR_FILENO + 1);
    const int output = p.output > STDERR_FILENO ? p.output : ::fcntl(p.output, F_DUPFD, STDERR_FILENO + 1);
    bool ok = input >= 0 && output >= 0 && ::dup2(input, STDIN_FILENO) == STDIN_FILENO &&
              ::dup2(output, STDOUT_FILENO) == STDOUT_FILENO;
    // The standard error stays the program's, its log (where a refused file's reason in the
    // library's own words goes), unless it is closed or one of the pipes: then /dev/null.
    const bool logs = p.input != STDERR_FILENO && p.output != STDERR_FILENO && ::fcntl(STDERR_FILENO, F_GETFD) >= 0;
    const int null = ok && !logs ? ::open("/dev/null", O_WRONLY) : -1;
    ok = ok && (logs || (null >= 0 && (null == STDERR_FILENO ||
                                       (::dup2(null, STDERR_FILENO) == STDERR_FILENO && ::close(null) == 0))));
    // Every other descriptor but the program's, which closes itself as the program starts.
    ok = ok && (p.program == STDERR_FILENO + 1 ||
                ::syscall(SYS_close_range, STDERR_FILENO + 1, p.program - 1, 0) == 0) &&
         ::syscall(SYS_close_range, p.program + 1, UINT_MAX, 0) == 0;
    sigset_t none;
    sigemptyset(&none);
    ok = ok && ::sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
    if (ok) ::syscall(SYS_execveat, p.program, "", p.argv, p.envp, AT_EMPTY_PATH);
    *p.error = errno == 0 ? EIO : errno;
    ::_exit(127);
}

std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (const std::string& text : texts) out.push_back(const_cast<char*>(text.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

Result<int> reading_program() {
    static const ReadingProgram program = written_program();
    if (program.fd < 0) return fail(program.refusal);
    return program.fd;
}

Result<pid_t> start_reading_child(const ChildStart& start) {
    KRV_TRY(const int program, reading_program());
    const std::vector<char*> argv = pointers(start.arguments);
    const std::vector<char*> envp = pointers(start.environment);
    volatile int error = 0;
    const Prepared prepared{program, start.input, start.output, argv.data(), envp.data(), &error};
    // No handler of this process may run in the child while it shares this memory.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t pid = ::vfork();
    if (pid == 0) become_child(prepared);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) return fail(not_started());
    if (error != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return fail(not_started());
    }
    return pid;
}

}  // namespace korvelin::shell
