#include "shell/pdf_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <seccomp.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <semaphore>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_read.hpp"
#include "pdf/native/extract.hpp"
#include "pdf/statement_size.hpp"
#include "shell/pdf_answer.hpp"

extern char** environ;

// Sanitizer runtimes make system calls of their own, so their builds read without the
// system call filter.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVELIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVELIN_SANITIZED 1
#endif
#endif

namespace korvelin::shell {
namespace {

// The child's input: the file's name for messages, its length first (at most this), then
// the PDF's bytes.
constexpr std::size_t kMaxName = std::size_t{64} << 10;

// Exit codes of the child besides success and running out of memory.
constexpr int kBadCall = 2;
constexpr int kNoLimits = 4;
constexpr int kNotWritten = 5;
constexpr int kOrphaned = 7;
constexpr int kNoBox = 8;

// The words of the child's entries in its command line.
constexpr std::string_view kReadEntry = "read";
constexpr std::string_view kOpenEntry = "open-after-box";

// ---- the child ----------------------------------------------------------------

// Which limit running out of memory met: decided before the filter, while the child can
// still read its own status.
int out_of_memory_code = kReadingOutOfMemory;

[[noreturn]] void out_of_memory() { ::_exit(out_of_memory_code); }

// A "Name:   N kB" field of /proc/self/status in bytes; none when it is not there.
std::optional<std::size_t> status_bytes(std::string_view status, std::string_view field) {
    const std::size_t found = status.find(field);
    if (found == std::string_view::npos) return std::nullopt;
    std::size_t at = found + field.size();
    while (at < status.size() && (status[at] == ' ' || status[at] == '\t')) ++at;
    std::size_t kb = 0;
    const auto read = std::from_chars(status.data() + at, status.data() + status.size(), kb);
    if (read.ec != std::errc()) return std::nullopt;
    return kb * 1024;
}

// Soft and hard limit both `value`, never above the hard limit the child was given.
bool limit(int resource, rlim_t soft, rlim_t hard) {
    rlimit given{};
    if (::getrlimit(resource, &given) != 0) return false;
    if (given.rlim_max != RLIM_INFINITY) {
        soft = std::min(soft, given.rlim_max);
        hard = std::min(hard, given.rlim_max);
    }
    const rlimit wanted{soft, hard};
    return ::setrlimit(resource, &wanted) == 0;
}

// Whether `given` leaves less than `wanted`: a finite limit below it.
bool below(rlim_t given, std::size_t wanted) { return given != RLIM_INFINITY && given < wanted; }

// Sets the limits, and which exit code running out of memory gives: the child's own, or
// the given one's when a limit it was started under (of its data, or of its address
// space, as `ulimit -v` sets it) already leaves it less than its own.
bool set_limits(const ChildLimits& limits) {
    const Result<std::string> status = files::read_kernel_text("/proc/self/status", 64 * 1024);
    if (!status) return false;
    const std::optional<std::size_t> data = status_bytes(*status, "\nVmData:");
    const std::optional<std::size_t> mapped = status_bytes(*status, "\nVmSize:");
    if (!data || !mapped) return false;
    const rlim_t memory = *data + limits.memory;
    rlimit given_data{};
    rlimit given_space{};
    if (::getrlimit(RLIMIT_DATA, &given_data) != 0 || ::getrlimit(RLIMIT_AS, &given_space) != 0) return false;
    if (below(given_data.rlim_max, memory) || below(given_space.rlim_cur, *mapped + limits.memory))
        out_of_memory_code = kReadingOutOfGivenMemory;
    const auto seconds = static_cast<rlim_t>(limits.processor_seconds);
    return limit(RLIMIT_DATA, memory, memory) && limit(RLIMIT_CPU, seconds, seconds + 1) && limit(RLIMIT_CORE, 0, 0);
}

// From here on the child may only compute, use memory, write its answer and end; any
// other system call ends it at once (SIGSYS), which its parent refuses as a read cut off.
bool install_box() {
#if defined(KORVELIN_SANITIZED)
    return true;
#else
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) return false;
    bool ok = true;
    const auto allow = [&](int call) { ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0; };
    // Memory, never executable: the allocator's and qpdf's.
    const auto allow_unless_exec = [&](int call, unsigned prot_arg) {
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1,
                                      SCMP_CMP(prot_arg, SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
    };
    allow_unless_exec(SCMP_SYS(mmap), 2);
    allow_unless_exec(SCMP_SYS(mprotect), 2);
    allow(SCMP_SYS(munmap));
    allow(SCMP_SYS(mremap));
    allow(SCMP_SYS(brk));
    allow(SCMP_SYS(madvise));
    // The answer, and whatever a library writes to the standard error (/dev/null).
    for (const scmp_datum_t fd : {scmp_datum_t{STDOUT_FILENO}, scmp_datum_t{STDERR_FILENO}})
        ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(write), 1, SCMP_A0(SCMP_CMP_EQ, fd)) == 0;
    ok = ok && ::seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(read), 1, SCMP_A0(SCMP_CMP_EQ, STDIN_FILENO)) == 0;
    // Clocks, for machines without the vDSO's.
    allow(SCMP_SYS(clock_gettime));
    allow(SCMP_SYS(gettimeofday));
    // A lock waited on inside the C++ library.
    allow(SCMP_SYS(futex));
    allow(SCMP_SYS(rt_sigreturn));
    allow(SCMP_SYS(exit_group));
    allow(SCMP_SYS(exit));
    ok = ok && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return ok;
#endif
}

template <class T>
bool number_of(std::string_view text, T& value) {
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    return read.ec == std::errc() && read.ptr == text.data() + text.size();
}

std::optional<pdf::assemble::Band> band_of(std::string_view text, bool& ok) {
    ok = true;
    if (text == "-") return std::nullopt;
    const std::size_t colon = text.find(':');
    pdf::assemble::Band band;
    if (colon == std::string_view::npos) {
        ok = false;
        return std::nullopt;
    }
    const auto lo = std::from_chars(text.data(), text.data() + colon, band.lo, std::chars_format::hex);
    const auto hi = std::from_chars(text.data() + colon + 1, text.data() + text.size(), band.hi, std::chars_format::hex);
    ok = lo.ec == std::errc() && lo.ptr == text.data() + colon && hi.ec == std::errc() &&
         hi.ptr == text.data() + text.size();
    return band;
}

std::string band_text(const std::optional<pdf::assemble::Band>& band) {
    if (!band) return "-";
    char buffer[128];
    char* at = std::to_chars(buffer, buffer + 60, band->lo, std::chars_format::hex).ptr;
    *at++ = ':';
    at = std::to_chars(at, buffer + sizeof buffer, band->hi, std::chars_format::hex).ptr;
    return std::string(buffer, at);
}

// The whole input, no more than the name and a statement file may hold.
bool read_all(int fd, std::string& bytes) {
    char block[1 << 16];
    while (bytes.size() <= sizeof(std::uint32_t) + kMaxName + pdf::kMaxStatementBytes) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.append(block, static_cast<std::size_t>(n));
    }
    return false;
}

// The input as the parent handed it: a sealed memory file, mapped with its pages brought
// in at once (a read would copy it and fault its copy in page by page); else read whole.
class Input {
public:
    ~Input() {
        if (mapped_) ::munmap(mapped_, size_);
    }
    bool take(int fd) {
        struct stat st {};
        constexpr std::size_t most = sizeof(std::uint32_t) + kMaxName + pdf::kMaxStatementBytes;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<std::size_t>(st.st_size) <= most && sealed(fd)) {
            void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (at != MAP_FAILED) {
                mapped_ = at;
                size_ = static_cast<std::size_t>(st.st_size);
                return true;
            }
        }
        return read_all(fd, read_);
    }
    std::string_view bytes() const {
        return mapped_ ? std::string_view(static_cast<const char*>(mapped_), size_) : std::string_view(read_);
    }

private:
    // A file that may still change or shrink under the mapping is read instead.
    static bool sealed(int fd) {
        const int seals = ::fcntl(fd, F_GET_SEALS);
        return seals >= 0 && (seals & (F_SEAL_WRITE | F_SEAL_SHRINK)) == (F_SEAL_WRITE | F_SEAL_SHRINK);
    }
    void* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::string read_;
};

// The reading mode's command line: kReadingMode, the entry, the parent's pid, the memory
// limit in bytes, the processor seconds, then one word per band.
int read_and_answer(int argc, char** argv) {
    // The parent may be gone before the death signal was asked for: then its pid is no
    // longer this process's parent (a subreaper's or init's is, not always 1).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    pid_t parent = 0;
    if (argc < 6 || !number_of(argv[3], parent)) return kBadCall;
    if (::getppid() != parent) return kOrphaned;

    const std::string_view entry = argv[2];
    ChildLimits limits;
    std::size_t memory = 0;
    if ((entry != kReadEntry && entry != kOpenEntry) || !number_of(argv[4], memory) ||
        !number_of(argv[5], limits.processor_seconds) || limits.processor_seconds <= 0)
        return kBadCall;
    limits.memory = memory;
    if (!set_limits(limits)) return kNoLimits;
    // The child's whole life is allocation, and each 4 KiB page it first touches is a
    // fault (dearer in a virtual machine).
    grow_heap_on_huge_pages();
    // From here on running out of memory ends the child at once, nothing worded.
    std::set_new_handler(out_of_memory);
    pdf::Bands bands;
    for (int i = 6; i < argc; ++i) {
        bool ok = false;
        bands.push_back(band_of(argv[i], ok));
        if (!ok) return kBadCall;
    }
    Input taken;
    if (!taken.take(STDIN_FILENO)) return kBadCall;
    const std::string_view input = taken.bytes();
    std::uint32_t name_size = 0;
    if (input.size() < sizeof name_size) return kBadCall;
    std::memcpy(&name_size, input.data(), sizeof name_size);
    if (name_size > kMaxName || input.size() - sizeof name_size < name_size) return kBadCall;
    const std::string name(input.substr(sizeof name_size, name_size));
    const std::string_view bytes = input.substr(sizeof name_size + name_size);

    if (!install_box()) return kNoBox;
    if (entry == kOpenEntry) {
        // Only a build without the box gets past this.
        const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return kBadCall;
    }
    Result<pdf::BandLines> lines = pdf::native::extract_lines_from_bytes(bytes, name, bands);

    // The answer is out: the child ends here, without letting go of its lines one by one.
    ::_exit(write_answer(STDOUT_FILENO, lines) ? 0 : kNotWritten);
}

// ---- the parent ---------------------------------------------------------------

// The child's standard input: a memory file holding the bytes given, else the file's own
// bytes, read by the one reader of the data folder's files (no link followed, no pipe
// waited on, only a regular file of this user's) block by block into the memory file.
Result<int> input_of(const pdf::PdfFile& file, std::string_view name) {
    if (file.bytes && file.bytes->size() > pdf::kMaxStatementBytes) return Error{"файл слишком большой", EFBIG};
    const int fd = ::memfd_create("statement.pdf", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return Error{"файл не открывается", errno};
    name = name.substr(0, kMaxName);
    const auto name_size = static_cast<std::uint32_t>(name.size());
    bool written = write_all(fd, std::string_view(reinterpret_cast<const char*>(&name_size), sizeof name_size)) &&
                   write_all(fd, name);
    if (file.bytes) {
        written = written && write_all(fd, *file.bytes);
    } else {
        const Status read = files::read_regular_blocks(file.path, [&](std::span<const std::byte> block) {
            written = written && write_all(fd, std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
        }, pdf::kMaxStatementBytes);
        if (!read) {
            ::close(fd);
            return read.failure();
        }
    }
    // Sealed, the child may map it: nothing can change or shrink it under the mapping.
    constexpr int seals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
    if (!written || ::lseek(fd, 0, SEEK_SET) != 0 || ::fcntl(fd, F_ADD_SEALS, seals) != 0) {
        ::close(fd);
        return Error{"файл не открывается", EIO};
    }
    return fd;
}

// The child's environment: nothing of ours (a proxy's credentials, the session bus that
// leads to the keyring); a sanitizer build passes on only its runtime's settings, so a
// report still halts the tests.
std::vector<char*> child_environment() {
    std::vector<char*> kept;
#if defined(KORVELIN_SANITIZED)
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry = *variable;
        const std::string_view name = entry.substr(0, entry.find('='));
        if (name.ends_with("SAN_OPTIONS") || name.ends_with("SAN_SYMBOLIZER_PATH")) kept.push_back(*variable);
    }
#endif
    kept.push_back(nullptr);
    return kept;
}

pid_t spawn_child(int input, int output, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Whatever this process blocks or ignores (a broken pipe, say) the child does not.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> environment = child_environment();
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// One of the reading children's places, held from before the child's input is made until
// it is reaped.
std::counting_semaphore<kReadingChildren>& child_places() {
    static std::counting_semaphore<kReadingChildren> places(kReadingChildren);
    return places;
}

struct ChildPlace {
    ChildPlace() { child_places().acquire(); }
    ~ChildPlace() { child_places().release(); }
    ChildPlace(const ChildPlace&) = delete;
    ChildPlace& operator=(const ChildPlace&) = delete;
};

}  // namespace

// The heap is grown once by a block let go of at once, and kept. Only whole 2 MiB pages
// of it can be huge, so the first allocation after it fills the way up to the first
// such page and is kept for the process's life, untouched: it costs no memory, and the
// allocations after it start on a huge page. The rest of the block is asked for on huge
// pages where the kernel gives them, so later allocations fill it a 2 MiB page per fault.
// Large blocks come from the heap too. Without huge pages nothing changes but where the
// memory lies.
void grow_heap_on_huge_pages() {
    // Below the largest threshold the allocator takes (32 MiB), so the block is the heap's.
    constexpr std::size_t kGrown = std::size_t{24} << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    void* block = ::malloc(kGrown);
    if (!block) return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t huge_from = (at + kHugePage - 1) & ~(kHugePage - 1);
    const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    ::free(block);
    if (top <= huge_from) return;
    // The way up to the first huge page, less the next allocation's header: the block
    // freed went back to the top of the heap, so this is carved from where it began.
    // Volatile, or the compiler would drop an allocation nothing reads.
    [[maybe_unused]] static void* volatile before_huge_pages = nullptr;
    if (huge_from - at > 4 * sizeof(std::size_t)) before_huge_pages = ::malloc(huge_from - at - 4 * sizeof(std::size_t));
    ::madvise(reinterpret_cast<void*>(huge_from), top - huge_from, MADV_HUGEPAGE);
}

std::optional<int> reading_mode(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], kReadingMode) != 0) return std::nullopt;
    return read_and_answer(argc, argv);
}

Result<pdf::BandLines> read_pdf_in_child(const pdf::PdfFile& file, const pdf::Bands& bands,
                                         const ChildLimits& limits, ChildEntry entry) {
    const std::string name = file.path.string();
    const auto refused = [&](std::string_view why) { return fail(::fmt::format("PDF не открывается: {}: {}", name, why)); };

    // A further read waits here, before its input takes any memory; its deadline starts
    // with its own child.
    const ChildPlace place;
    const Result<int> opened = input_of(file, name);
    if (!opened) {
        // A file past a statement's size was refused before a byte of it was read.
        if (opened.failure().code == EFBIG) return fail(pdf::too_large_refusal(name));
        // A refusal of what lies at the name already names it; a system failure does not.
        if (opened.failure().code == 0) return fail(::fmt::format("PDF не открывается: {}", opened.error()));
        return refused("файл не открывается");
    }
    const int input = *opened;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ::close(input);
        return refused("чтение файла не запустилось");
    }
    // No path in the command line, which every local user can read: the name goes in the input.
    std::vector<std::string> arguments{"korvelin-read-pdf",
                                       kReadingMode,
                                       std::string(entry == ChildEntry::read ? kReadEntry : kOpenEntry),
                                       std::to_string(::getpid()),
                                       std::to_string(limits.memory),
                                       std::to_string(limits.processor_seconds)};
    for (const auto& band : bands) arguments.push_back(band_text(band));
    const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
    // The child asks for SIGKILL when its parent ends, and the kernel sends it when the
    // thread that spawned it ends: this thread, which stays here reading the answer and
    // reaping the child until the child has ended.
    const pid_t pid = spawn_child(input, ends[1], arguments);
    ::close(input);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return refused("чтение файла не запустилось");
    }

    AnswerStream answer(ends[0], deadline, answer_bytes(limits.answer, bands.size()));
    Decoded decoded = decode(answer, bands.size(), limits.answer);
    // An answer past the bounds is refused as it stands: the child is not waited for.
    if (!decoded.answer && !decoded.too_large) answer.drain();
    const Reading reading = decoded.too_large ? Reading::too_long : answer.state();
    if (reading != Reading::whole) ::kill(pid, SIGKILL);
    ::close(ends[0]);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return refused("чтение файла прервано");
    }

    const double processor = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    if (decoded.too_large) return refused("в файле больше строк, чем бывает в выписке");
    if (reading == Reading::past_deadline)
        return refused(::fmt::format("файл читается дольше {} с", limits.deadline.count()));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGXCPU || (signal == SIGKILL && processor >= limits.processor_seconds))
            return refused(::fmt::format("файл читается дольше {} с", limits.processor_seconds));
        return refused("чтение файла прервано");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kReadingOutOfMemory)
        return refused(::fmt::format("файл требует больше {} МиБ памяти", limits.memory >> 20));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kReadingOutOfGivenMemory)
        return refused("не хватает памяти для чтения файла");
    if (reading != Reading::whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decoded.answer)
        return refused("чтение файла прервано");
    return std::move(*decoded.answer);
}

pdf::ReadPdf pdf_child_reader() {
    return [](const pdf::PdfFile& file, const pdf::Bands& bands) { return read_pdf_in_child(file, bands); };
}

}  // namespace korvelin::shell
