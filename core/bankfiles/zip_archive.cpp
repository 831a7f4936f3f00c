/*
 * Lets minizip read an archive held in memory and puts limits on what comes out of it. open_zip
 * connects the callbacks to a MemoryFile, walks the directory once and records each entry's name
 * and place; ZipArchive::read then returns to a place by name and inflates the entry block by
 * block into the sink. The callbacks and read share the MemoryFile, whose count of bytes taken
 * feeds the ratio check. An archive has one current entry at a time, so a sink must not start
 * another read on it.
 */
#include "bankfiles/zip_archive.hpp"

#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

namespace korvelin::bankfiles {

namespace {

// The archive's bytes as minizip's file: reading counts the bytes it takes, so an entry's
// ratio is measured on what was really read, not on the size the archive states.
struct MemoryFile {
    std::string_view bytes;
    // Stays within 0 to bytes.size(): seek_memory refuses to go past the end and read_memory
    // shortens its reads, so the subtraction in each cannot wrap.
    std::size_t at = 0;
    std::size_t taken = 0;
};

// The stream handed back is the MemoryFile itself, so there is nothing to allocate or to free on
// closing. Opening for writing is refused.
voidpf ZCALLBACK open_memory(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0) return nullptr;
    auto* file = static_cast<MemoryFile*>(opaque);
    file->at = 0;
    return file;
}

uLong ZCALLBACK read_memory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    const std::size_t n = std::min<std::size_t>(size, file->bytes.size() - file->at);
    std::memcpy(buffer, file->bytes.data() + file->at, n);
    file->at += n;
    file->taken += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK write_memory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_memory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->at; }

long ZCALLBACK seek_memory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<MemoryFile*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = file->at; break;
        case ZLIB_FILEFUNC_SEEK_END: base = file->bytes.size(); break;
        default: return -1;
    }
    // Compares with what is left after the base instead of adding first, as a huge offset could
    // overflow the sum. With 100 bytes and a base of 40, an offset of 60 lands on the end, where
    // reads give 0 bytes, and 61 is refused.
    if (offset > file->bytes.size() - base) return -1;
    file->at = static_cast<std::size_t>(base + offset);
    return 0;
}

int ZCALLBACK close_memory(voidpf, voidpf) { return 0; }
int ZCALLBACK error_memory(voidpf, voidpf) { return 0; }

constexpr std::size_t kNameBytes = 1024;

}  // namespace

// Uses the largest unit that divides the size exactly: 268435456 gives 256 МиБ and 65536 gives 64
// КиБ, but 1536 stays 1536 байт.
std::string size_text(std::size_t bytes) {
    if (bytes >= (1U << 20) && bytes % (1U << 20) == 0) return fmt::format("{} МиБ", bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0) return fmt::format("{} КиБ", bytes >> 10);
    return fmt::format("{} байт", bytes);
}

struct ZipArchiveState {
    MemoryFile file;
    ZipBounds bounds;
    unzFile zip = nullptr;
    // Runs parallel to `places`: an entry has the same index in both, so they must grow together.
    std::vector<std::string> names;
    // Where each entry's directory record is, for going back to it by name.
    std::vector<unz64_file_pos> places;
    // Grows over the archive's whole life and is not reset between reads, so reading the same
    // entry twice counts it twice against total_bytes.
    std::size_t read_total = 0;

    // Runs before the members are destroyed, so minizip still has its MemoryFile while closing. It
    // also covers open_zip's early returns.
    ~ZipArchiveState() {
        if (zip != nullptr) unzClose(zip);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<ZipArchiveState> state) : state_(std::move(state)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

const std::vector<std::string>& ZipArchive::names() const { return state_->names; }

bool ZipArchive::has(std::string_view name) const {
    return std::find(state_->names.begin(), state_->names.end(), name) != state_->names.end();
}

Result<ZipArchive> open_zip(std::string_view bytes, const ZipBounds& bounds) {
    auto state = std::make_unique<ZipArchiveState>();
    state->file.bytes = bytes;
    state->bounds = bounds;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_memory;
    functions.zread_file = read_memory;
    functions.zwrite_file = write_memory;
    functions.ztell64_file = tell_memory;
    functions.zseek64_file = seek_memory;
    functions.zclose_file = close_memory;
    functions.zerror_file = error_memory;
    // Minizip keeps this address, which holds because the state is on the heap and moving a
    // ZipArchive moves just the pointer to it.
    functions.opaque = &state->file;
    state->zip = unzOpen2_64("", &functions);
    if (state->zip == nullptr) return fail("это не архив zip или он повреждён");

    std::array<char, kNameBytes + 1> name{};
    for (int at = unzGoToFirstFile(state->zip); at != UNZ_END_OF_LIST_OF_FILE; at = unzGoToNextFile(state->zip)) {
        if (at != UNZ_OK) return fail("оглавление архива zip повреждено");
        // Tested before the entry is added: with a bound of 10000, exactly 10000 entries pass and
        // the next one is refused.
        if (state->names.size() == bounds.entries)
            return fail(fmt::format("в архиве больше {} частей", bounds.entries));
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(state->zip, &info, name.data(), kNameBytes, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail("оглавление архива zip повреждено");
        // The name is taken by its length, not up to a zero byte, and one longer than kNameBytes
        // is kept as its first 1024 bytes.
        const std::size_t length = std::min<std::size_t>(info.size_filename, kNameBytes);
        unz64_file_pos place{};
        if (unzGetFilePos64(state->zip, &place) != UNZ_OK) return fail("оглавление архива zip повреждено");
        state->names.emplace_back(name.data(), length);
        state->places.push_back(place);
    }
    return ZipArchive(std::move(state));
}

// The sink receives blocks before the check sum and the final size are known, so what it has built
// counts only once read returns success. Names are matched exactly, and of entries with the same
// name the first is read.
Result<void> ZipArchive::read(std::string_view name, const ZipSink& sink) {
    ZipArchiveState& s = *state_;
    const auto found = std::find(s.names.begin(), s.names.end(), name);
    if (found == s.names.end()) return fail(fmt::format("в архиве нет части {}", name));
    unz64_file_pos place = s.places[static_cast<std::size_t>(found - s.names.begin())];
    if (unzGoToFilePos64(s.zip, &place) != UNZ_OK) return fail(fmt::format("часть {} архива повреждена", name));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(s.zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return fail(fmt::format("часть {} архива повреждена", name));
    if ((info.flag & 1U) != 0) return fail(fmt::format("часть {} архива зашифрована", name));
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return fail(fmt::format("часть {} архива сжата неизвестным способом", name));
    if (unzOpenCurrentFile(s.zip) != UNZ_OK) return fail(fmt::format("часть {} архива повреждена", name));
    // Closes the entry on each early return below. The successful path calls close itself, because
    // minizip reports a check sum mismatch in the result of closing; clearing `open` first
    // prevents a second close.
    struct Closer {
        unzFile zip;
        bool open = true;
        int close() {
            open = false;
            return unzCloseCurrentFile(zip);
        }
        ~Closer() {
            if (open) unzCloseCurrentFile(zip);
        }
    } closer{s.zip};

    // What minizip takes from here on is this entry's compressed data (and no more than a
    // block of read-ahead).
    s.file.taken = 0;
    std::size_t produced = 0;
    std::array<char, 64 * 1024> block{};
    for (;;) {
        const int n = unzReadCurrentFile(s.zip, block.data(), static_cast<unsigned>(block.size()));
        if (n < 0) return fail(fmt::format("часть {} архива повреждена", name));
        if (n == 0) break;
        const auto count = static_cast<std::size_t>(n);
        produced += count;
        s.read_total += count;
        // The bounds are checked before the sink is called, so a block that crosses one is never
        // passed on.
        if (produced > s.bounds.entry_bytes)
            return fail(fmt::format("часть {} архива больше {}", name, size_text(s.bounds.entry_bytes)));
        if (s.read_total > s.bounds.total_bytes)
            return fail(fmt::format("части архива вместе больше {}", size_text(s.bounds.total_bytes)));
        // With the default ratio of 200 and floor of 65536, a first full block is not judged. At
        // 131072 bytes produced the quotient is 655, so 654 compressed bytes taken are refused and
        // 655 pass. Dividing instead of multiplying `taken` by the ratio avoids overflow.
        if (produced > s.bounds.ratio_floor && produced / s.bounds.ratio > s.file.taken)
            return fail(fmt::format("часть {} архива сжата больше чем в {} раз", name, s.bounds.ratio));
        Result<void> taken = sink(std::string_view(block.data(), count));
        if (!taken) return taken;
    }
    const int closed = closer.close();
    if (closed == UNZ_CRCERROR) return fail(fmt::format("часть {} архива повреждена: контрольная сумма не сходится", name));
    if (closed != UNZ_OK) return fail(fmt::format("часть {} архива повреждена", name));
    // A size stated larger than the data is a lie too: the entry is not what its record says.
    if (produced != info.uncompressed_size)
        return fail(fmt::format("часть {} архива повреждена: её размер не тот, что в оглавлении", name));
    return {};
}

Result<std::string> ZipArchive::read_whole(std::string_view name) {
    std::string out;
    Result<void> done = read(name, [&out](std::string_view block) -> Result<void> {
        out.append(block);
        return {};
    });
    // On failure the part already collected is dropped, so a caller never gets a truncated entry.
    if (!done) return std::move(done).take_error();
    return out;
}

}  // namespace korvelin::bankfiles
