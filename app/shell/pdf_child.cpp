#include "shell/pdf_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_read.hpp"
#include "pdf/native/extract.hpp"
#include "pdf/statement_size.hpp"
#include "shell/pdf_answer.hpp"

extern char** environ;

namespace korvelin::shell {
namespace {

// Exit codes of the child besides success and running out of memory.
constexpr int kBadCall = 2;
constexpr int kNoLimits = 4;
constexpr int kNotWritten = 5;

// ---- the child ----------------------------------------------------------------

[[noreturn]] void out_of_memory() { ::_exit(kReadingOutOfMemory); }

// The data segment's size now (VmData), in bytes; none when it cannot be read.
std::optional<std::size_t> data_size() {
    const Result<std::string> status = files::read_kernel_text("/proc/self/status", 64 * 1024);
    if (!status) return std::nullopt;
    const std::string_view text = *status;
    const std::size_t found = text.find("\nVmData:");
    if (found == std::string_view::npos) return std::nullopt;
    std::size_t at = found + 8;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    std::size_t kb = 0;
    const auto read = std::from_chars(text.data() + at, text.data() + text.size(), kb);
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

bool set_limits() {
    const std::optional<std::size_t> data = data_size();
    if (!data) return false;
    const rlim_t memory = *data + kReadingMemory;
    return limit(RLIMIT_DATA, memory, memory) && limit(RLIMIT_CPU, kReadingSeconds, kReadingHardSeconds) &&
           limit(RLIMIT_CORE, 0, 0);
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

// The whole input, no more than a statement file may hold.
bool read_all(int fd, std::string& bytes) {
    char block[1 << 16];
    while (bytes.size() <= pdf::kMaxStatementBytes) {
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

int read_and_answer(int argc, char** argv) {
    if (!set_limits()) return kNoLimits;
    // From here on running out of memory ends the child at once, nothing worded.
    std::set_new_handler(out_of_memory);
    if (argc < 3) return kBadCall;
    const std::string name = argv[2];
    pdf::Bands bands;
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        bands.push_back(band_of(argv[i], ok));
        if (!ok) return kBadCall;
    }
    std::string bytes;
    if (!read_all(STDIN_FILENO, bytes)) return kBadCall;
    Result<pdf::BandLines> lines = pdf::native::extract_lines_from_bytes(bytes, name, bands);
    std::string().swap(bytes);

    // The answer is out: the child ends here, without letting go of its lines one by one.
    ::_exit(write_answer(STDOUT_FILENO, lines) ? 0 : kNotWritten);
}

// ---- the parent ---------------------------------------------------------------

// The child's standard input: a memory file holding the bytes given, else the file's own
// bytes, read by the one reader of the data folder's files (no link followed, no pipe
// waited on, only a regular file of this user's) block by block into the memory file.
Result<int> input_of(const pdf::PdfFile& file) {
    if (file.bytes && file.bytes->size() > pdf::kMaxStatementBytes) return Error{"файл слишком большой", EFBIG};
    const int fd = ::memfd_create("statement.pdf", MFD_CLOEXEC);
    if (fd < 0) return Error{"файл не открывается", errno};
    bool written = true;
    if (file.bytes) {
        written = write_all(fd, *file.bytes);
    } else {
        const Status read = files::read_regular_blocks(file.path, [&](std::span<const std::byte> block) {
            written = written && write_all(fd, std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
        }, pdf::kMaxStatementBytes);
        if (!read) {
            ::close(fd);
            return read.failure();
        }
    }
    if (!written || ::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return Error{"файл не открывается", EIO};
    }
    return fd;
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

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

std::optional<int> reading_mode(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], kReadingMode) != 0) return std::nullopt;
    return read_and_answer(argc, argv);
}

Result<pdf::BandLines> read_pdf_in_child(const pdf::PdfFile& file, const pdf::Bands& bands) {
    const std::string name = file.path.string();
    const auto refused = [&](std::string_view why) { return fail(::fmt::format("PDF не открывается: {}: {}", name, why)); };

    const Result<int> opened = input_of(file);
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
    std::vector<std::string> arguments{"korvelin-read-pdf", kReadingMode, name};
    for (const auto& band : bands) arguments.push_back(band_text(band));
    const auto deadline = std::chrono::steady_clock::now() + kReadingDeadline;
    const pid_t pid = spawn_child(input, ends[1], arguments);
    ::close(input);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return refused("чтение файла не запустилось");
    }

    const AnswerBounds bounds;
    AnswerStream answer(ends[0], deadline, answer_bytes(bounds, bands.size()));
    Decoded decoded = decode(answer, bands.size(), bounds);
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
        return refused(::fmt::format("файл читается дольше {} с", kReadingDeadline.count()));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGXCPU || (signal == SIGKILL && processor >= kReadingSeconds))
            return refused(::fmt::format("файл читается дольше {} с", kReadingSeconds));
        return refused("чтение файла прервано");
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kReadingOutOfMemory)
        return refused(::fmt::format("файл требует больше {} МиБ памяти", kReadingMemory >> 20));
    if (reading != Reading::whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decoded.answer)
        return refused("чтение файла прервано");
    return std::move(*decoded.answer);
}

pdf::ReadPdf pdf_child_reader() { return read_pdf_in_child; }

}  // namespace korvelin::shell
