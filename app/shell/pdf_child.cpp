#include "shell/pdf_child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <functional>
#include <semaphore>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/file_read.hpp"
#include "pdf/statement_size.hpp"
#include "shell/pdf_answer.hpp"
#include "shell/reading_start.hpp"
#include "shell/sanitized.hpp"

extern char** environ;

namespace korvelin::shell {
namespace {

std::string band_text(const std::optional<pdf::assemble::Band>& band) {
    if (!band) return "-";
    char buffer[128];
    char* at = std::to_chars(buffer, buffer + 60, band->lo, std::chars_format::hex).ptr;
    *at++ = ':';
    at = std::to_chars(at, buffer + sizeof buffer, band->hi, std::chars_format::hex).ptr;
    return std::string(buffer, at);
}

// The child's standard input: a memory file holding the bytes given, else the file's own
// bytes, read by the one reader of the data folder's files (no link followed, no pipe
// waited on, only a regular file of this user's) block by block into the memory file.
Result<int> input_of(const pdf::PdfFile& file, std::string_view name) {
    if (file.bytes && file.bytes->size() > pdf::kMaxStatementBytes) return Error{"файл слишком большой", EFBIG};
    const int fd = ::memfd_create("statement.pdf", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return Error{"файл не открывается", errno};
    name = name.substr(0, kMaxInputName);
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
std::vector<std::string> child_environment() {
    std::vector<std::string> kept;
#if defined(KORVELIN_SANITIZED)
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry = *variable;
        const std::string_view name = entry.substr(0, entry.find('='));
        if (name.ends_with("SAN_OPTIONS") || name.ends_with("SAN_SYMBOLIZER_PATH")) kept.emplace_back(entry);
    }
#endif
    return kept;
}

// The entry's word in the child's command line.
std::string_view entry_word(ChildEntry entry, bool words) {
    switch (entry) {
        case ChildEntry::read: return words ? kReadWordsEntry : kReadEntry;
        case ChildEntry::open_after_box: return kOpenEntry;
        case ChildEntry::spin_after_box: return kSpinEntry;
        case ChildEntry::table: return kTableEntry;
    }
    return kReadEntry;
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// One of the reading children's places, held from before the child's input is made until
// it is reaped.
std::counting_semaphore<kReadingChildren>& child_places() {
    static std::counting_semaphore<kReadingChildren> places(kReadingChildren);
    return places;
}

// The parent's watch over a running child: it gives up on a child whose processor time
// has not grown for the stall time, or that has run the deadline in all. A child waiting
// for the processor on a busy machine still gets some of it every few milliseconds, so
// only a stuck one (stopped, blocked) stalls.
class ChildWatch {
public:
    ChildWatch(pid_t child, const ChildLimits& limits) : limits_(limits) {
        has_clock_ = ::clock_getcpuclockid(child, &clock_) == 0;
        last_processor_ = processor();
    }

    bool operator()() {
        const auto now = Clock::now();
        if (now - started_ >= limits_.deadline) {
            ended_ = Ended::past_deadline;
            return true;
        }
        // Without the child's clock only the deadline watches it.
        if (!has_clock_) return false;
        if (const auto used = processor(); used != last_processor_) {
            last_processor_ = used;
            progressed_ = now;
        }
        if (now - progressed_ >= limits_.stall) {
            ended_ = Ended::stalled;
            return true;
        }
        return false;
    }

    // The refusal of a child given up on.
    std::string why() const {
        if (ended_ == Ended::stalled)
            return ::fmt::format("чтение файла остановилось: {} с без работы", limits_.stall.count());
        const auto seconds = limits_.deadline.count();
        if (seconds % 60 == 0) return ::fmt::format("файл читается дольше {} мин", seconds / 60);
        return ::fmt::format("файл читается дольше {} с", seconds);
    }

private:
    using Clock = std::chrono::steady_clock;
    enum class Ended { running, stalled, past_deadline };

    // The child's processor time; zero once it cannot be read (the child has ended).
    std::chrono::nanoseconds processor() const {
        timespec used{};
        if (!has_clock_ || ::clock_gettime(clock_, &used) != 0) return {};
        return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
    }

    const ChildLimits& limits_;
    clockid_t clock_{};
    bool has_clock_ = false;
    Clock::time_point started_ = Clock::now();
    Clock::time_point progressed_ = started_;
    std::chrono::nanoseconds last_processor_{0};
    Ended ended_ = Ended::running;
};

struct ChildPlace {
    ChildPlace() { child_places().acquire(); }
    ~ChildPlace() { child_places().release(); }
    ChildPlace(const ChildPlace&) = delete;
    ChildPlace& operator=(const ChildPlace&) = delete;
};

}  // namespace

namespace {

// The file read in a reading child started at `entry` with `words` after the bands on its
// command line; its answer as the child gave it, of whatever kind.
Result<ChildAnswer> answer_of_child(const pdf::PdfFile& file, const pdf::Bands& bands, const ChildLimits& limits,
                                    ChildEntry entry, const std::vector<std::string>& words) {
    const std::string name = file.path.string();
    const auto refused = [&](std::string_view why) { return fail(::fmt::format("PDF не открывается: {}: {}", name, why)); };

    // A further read waits here, before its input takes any memory; its watch starts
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
    ChildStart start{.input = input,
                     .output = ends[1],
                     .arguments = {kReadingChildName, kReadingMode, std::string(entry_word(entry, file.words != nullptr)),
                                   std::to_string(::getpid()), std::to_string(limits.memory),
                                   std::to_string(limits.processor_seconds)},
                     .environment = child_environment()};
    for (const auto& band : bands) start.arguments.push_back(band_text(band));
    start.arguments.insert(start.arguments.end(), words.begin(), words.end());
    // The child asks for SIGKILL when its parent ends, and the kernel sends it when the
    // thread that started it ends: this thread, which stays here reading the answer and
    // reaping the child until the child has ended.
    const Result<pid_t> started = start_reading_child(start);
    ::close(input);
    ::close(ends[1]);
    if (!started) {
        ::close(ends[0]);
        return refused(started.error());
    }
    const pid_t pid = *started;

    ChildWatch watch(pid, limits);
    AnswerStream answer(ends[0], std::ref(watch), answer_bytes(limits.answer, bands.size()));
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
    if (reading == Reading::past_deadline) return refused(watch.why());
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

}  // namespace

Result<pdf::BandLines> read_pdf_in_child(const pdf::PdfFile& file, const pdf::Bands& bands,
                                         const ChildLimits& limits, ChildEntry entry,
                                         const std::vector<std::string>& words) {
    KRV_TRY(ChildAnswer answer, answer_of_child(file, bands, limits, entry, words));
    auto* text = std::get_if<pdf::native::PdfText>(&answer);
    // Words come only when asked for, and then always.
    if (!text || text->words.has_value() != (file.words != nullptr))
        return fail(::fmt::format("PDF не открывается: {}: ответ чтения не разобран", file.path.string()));
    if (file.words) *file.words = std::move(*text->words);
    return std::move(text->lines);
}

ChildLimits table_child_limits() {
    ChildLimits limits;
    limits.answer = table_answer_bounds();
    return limits;
}

Result<bankfiles::Table> read_table_in_child(const bankfiles::TableFile& file, const ChildLimits& limits) {
    const std::vector<std::string> words = {
        file.request.encoding ? std::string(bankfiles::encoding_name(*file.request.encoding)) : std::string("-"),
        file.request.delimiter ? std::string(1, *file.request.delimiter) : std::string("-"),
        file.request.sheet ? bankfiles::hex_word(*file.request.sheet) : std::string("-")};
    Result<ChildAnswer> read =
        answer_of_child({file.path, file.bytes}, pdf::Bands{std::nullopt}, limits, ChildEntry::table, words);
    if (!read) {
        // The child's refusals are worded for a PDF; a table file is no PDF, and is refused
        // as any file that cannot be read at all.
        std::string message = std::move(read).error();
        constexpr std::string_view kPdfWords = "PDF не открывается: ";
        if (message.starts_with(kPdfWords)) message = "файл не открывается: " + message.substr(kPdfWords.size());
        return fail(std::move(message));
    }
    auto* table = std::get_if<bankfiles::Table>(&*read);
    if (!table) return fail(bankfiles::file_refusal(file.path, "ответ чтения не разобран"));
    return std::move(*table);
}

bankfiles::ReadTable table_child_reader() {
    return [](const bankfiles::TableFile& file) { return read_table_in_child(file); };
}

pdf::ReadPdf pdf_child_reader() {
    return [](const pdf::PdfFile& file, const pdf::Bands& bands) { return read_pdf_in_child(file, bands); };
}

}  // namespace korvelin::shell
