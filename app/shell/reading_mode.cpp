#include "shell/reading_mode.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_read.hpp"
#include "pdf/native/extract.hpp"
#include "pdf/statement_size.hpp"
#include "shell/pdf_answer.hpp"
#include "shell/sanitized.hpp"

namespace korvelin::shell {
namespace {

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

// Sets the limits: `memory` bytes of data beyond what the child holds now, `seconds` of
// processor time; and which exit code running out of memory gives: the child's own, or
// the given one's when a limit it was started under (its data, or its address space, as
// `ulimit -v` sets it) already leaves it less than its own.
bool set_limits(std::size_t memory, int seconds) {
    const Result<std::string> status = files::read_kernel_text("/proc/self/status", 64 * 1024);
    if (!status) return false;
    const std::optional<std::size_t> data = status_bytes(*status, "\nVmData:");
    const std::optional<std::size_t> mapped = status_bytes(*status, "\nVmSize:");
    if (!data || !mapped) return false;
    const rlim_t wanted = *data + memory;
    rlimit given_data{};
    rlimit given_space{};
    if (::getrlimit(RLIMIT_DATA, &given_data) != 0 || ::getrlimit(RLIMIT_AS, &given_space) != 0) return false;
    if (below(given_data.rlim_max, wanted) || below(given_space.rlim_cur, *mapped + memory))
        out_of_memory_code = kReadingOutOfGivenMemory;
    const auto processor = static_cast<rlim_t>(seconds);
    return limit(RLIMIT_DATA, wanted, wanted) && limit(RLIMIT_CPU, processor, processor + 1) &&
           limit(RLIMIT_CORE, 0, 0);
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
    // The answer, and whatever is written to the standard error (the program's log).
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

constexpr std::size_t kMostInput = sizeof(std::uint32_t) + kMaxInputName + pdf::kMaxStatementBytes;

// The whole input, no more than the name and a statement file may hold.
bool read_all(int fd, std::string& bytes) {
    char block[1 << 16];
    while (bytes.size() <= kMostInput) {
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
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<std::size_t>(st.st_size) <= kMostInput && sealed(fd)) {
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
    // The input is read no more: its pages leave the child's memory before a table's
    // rows take theirs.
    void let_go() {
        if (mapped_) ::munmap(mapped_, size_);
        mapped_ = nullptr;
        size_ = 0;
        std::string().swap(read_);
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

int reading_mode(int argc, char** argv) {
    // The death signal was asked for before anything else of this program ran (its
    // main's file). The parent may be gone before that: then its pid is no longer this
    // process's parent (a subreaper's or init's is, not always 1).
    pid_t parent = 0;
    if (argc < 6 || std::strcmp(argv[1], kReadingMode) != 0 || !number_of(argv[3], parent)) return kReadingBadCall;
    if (::getppid() != parent) return kReadingOrphaned;

    const std::string_view entry = argv[2];
    const bool table_entry = entry == kTableEntry;
    const bool words_entry = entry == kReadWordsEntry;
    bool known_entry = entry == kReadEntry || words_entry || table_entry;
#if defined(KORVELIN_TEST_HOOKS)
    known_entry = known_entry || entry == kOpenEntry || entry == kSpinEntry;
#endif
    std::size_t memory = 0;
    int seconds = 0;
    if (!known_entry || !number_of(argv[4], memory) || !number_of(argv[5], seconds) || seconds <= 0)
        return kReadingBadCall;
    if (!set_limits(memory, seconds)) return kReadingNoLimits;
    // The child's whole life is allocation, and each 4 KiB page it first touches is a
    // fault (dearer in a virtual machine).
    grow_heap_on_huge_pages();
    // From here on running out of memory ends the child at once, nothing worded.
    std::set_new_handler(out_of_memory);
    // A table's words: its one band (the whole page), the encoding, the delimiter and the sheet, "-" for none.
    bankfiles::TableRequest request;
    if (table_entry) {
        if (argc != 10 || std::string_view(argv[6]) != "-") return kReadingBadCall;
        const std::string_view encoding = argv[7];
        const std::string_view delimiter = argv[8];
        if (encoding != "-") {
            request.encoding = bankfiles::encoding_named(encoding);
            if (!request.encoding) return kReadingBadCall;
        }
        if (delimiter != "-") {
            if (delimiter.size() != 1) return kReadingBadCall;
            request.delimiter = delimiter[0];
        }
        // A spreadsheet's sheet, its UTF-8 bytes in hex.
        const std::string_view sheet = argv[9];
        if (sheet != "-") {
            request.sheet = bankfiles::from_hex_word(sheet);
            if (!request.sheet) return kReadingBadCall;
        }
    }
    pdf::Bands bands;
    for (int i = table_entry ? argc : 6; i < argc; ++i) {
        bool ok = false;
        bands.push_back(band_of(argv[i], ok));
        if (!ok) return kReadingBadCall;
    }
    Input taken;
    if (!taken.take(STDIN_FILENO)) return kReadingBadCall;
    const std::string_view input = taken.bytes();
    std::uint32_t name_size = 0;
    if (input.size() < sizeof name_size) return kReadingBadCall;
    std::memcpy(&name_size, input.data(), sizeof name_size);
    if (name_size > kMaxInputName || input.size() - sizeof name_size < name_size) return kReadingBadCall;
    const std::string name(input.substr(sizeof name_size, name_size));
    const std::string_view bytes = input.substr(sizeof name_size + name_size);

    if (!install_box()) return kReadingNoBox;
#if defined(KORVELIN_TEST_HOOKS)
    if (entry == kOpenEntry) {
        // Only a build without the box gets past this.
        const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return kReadingBadCall;
    }
    if (entry == kSpinEntry) {
        // A read that never ends, whatever the machine's speed: the processor limit ends it.
        volatile std::uint64_t spun = 0;
        for (;;) {
            const std::uint64_t next = spun + 1;
            spun = next;
        }
    }
#endif
    if (table_entry) {
        // As read_table_in_process reads it, the input let go once decoded.
        Result<bankfiles::Table> table = bankfiles::read_table(bytes, request, [&taken] { taken.let_go(); });
        if (!table) table = fail(bankfiles::file_refusal(name, table.error()));
        ::_exit(write_answer(STDOUT_FILENO, table) ? 0 : kReadingNotWritten);
    }
    const Result<pdf::native::PdfText> text = pdf::native::extract_text_from_bytes(bytes, name, bands, words_entry);

    // The answer is out: the child ends here, without letting go of its lines one by one.
    ::_exit(write_answer(STDOUT_FILENO, text) ? 0 : kReadingNotWritten);
}

}  // namespace korvelin::shell
