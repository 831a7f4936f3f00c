/*
 * Builds zip archives and raw deflate streams in memory with zlib. zip_bytes turns the parts into
 * Entry records, applies the stated sizes and check sums over the computed ones, and archive lays
 * the records out with their directory. For a large repeated part, deflated_repeat and repeat_crc
 * must be given the same prefix, chunk, count and suffix; predeflated_part joins their results
 * into a part that zip_bytes stores without deflating it again.
 */
#include "support/zip_builder.hpp"

#include <zlib.h>

#include <stdexcept>

namespace korvelin::testing {

namespace {

// Writes the low byte first, as zip wants, and drops whatever lies above 16 bits: 65 536 would be
// written as 0.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x04034b50 comes out as the bytes 50 4b 03 04, which begin with
// "PK".
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::uint32_t crc_of(const std::string& data) {
    return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Deflates each piece in turn into one raw stream.
class RawDeflate {
public:
    // Negative window bits make zlib leave out its own header and trailer, since a zip entry holds
    // the bare deflate stream.
    RawDeflate() {
        if (deflateInit2(&z_, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    }
    ~RawDeflate() { deflateEnd(&z_); }
    // A bool argument picks this overload and a Z_ flush constant, being an int, picks the next
    // one.
    void add(const std::string& piece, bool last) { add(piece, last ? Z_FINISH : Z_NO_FLUSH); }
    void add(const std::string& piece, int flush) {
        // Unless ZLIB_CONST is defined, next_in points to non-const bytes; deflate does not write
        // through it, so the cast leaves the piece unchanged.
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        z_.avail_in = static_cast<uInt>(piece.size());
        char block[1 << 16];
        int status = Z_OK;
        // A completely filled block may mean that more output is pending, so deflate is called
        // again with the same flush. Z_FINISH has to go on until Z_STREAM_END, or the stream would
        // lack its end.
        do {
            z_.next_out = reinterpret_cast<Bytef*>(block);
            z_.avail_out = sizeof block;
            status = deflate(&z_, flush);
            out_.append(block, sizeof block - z_.avail_out);
        } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    // Moves the output out, so it is the last call made on the object.
    std::string take() { return std::move(out_); }

private:
    z_stream z_{};
    std::string out_;
};

struct Entry {
    std::string name;
    std::string stored;  // the bytes as stored
    std::uint16_t method;
    // Both this and size describe the data before deflation, or whatever the part states in their
    // place.
    std::uint32_t crc;
    std::uint32_t size;
};

// What an entry's local header and its directory record both say, from the version needed
// to the extra field's length (none): the method, a fixed time, the check sum, the sizes.
void put_shared(std::string& out, const Entry& e) {
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put16(out, 0);
    // The DOS date packs the day in the low five bits and the month above them: 0x21 is day 1 of
    // month 1 in year 0, 1 January 1980.
    put16(out, 0x21);
    put32(out, e.crc);
    // The stored size is taken from the real bytes, so a reader can still step over an entry whose
    // check sum or full size is misstated.
    put32(out, static_cast<std::uint32_t>(e.stored.size()));
    put32(out, e.size);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
}

// Grows the entries and the directory side by side in one pass, then appends the directory and the
// end record that points to it.
std::string archive(const std::vector<Entry>& entries) {
    std::string out, directory;
    for (const Entry& e : entries) {
        // Taken before the entry is written, as the directory must point to its local header.
        // After a first entry with a one-letter name and 5 stored bytes, the second starts at 30 +
        // 1 + 5 = 36.
        const auto offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034b50);
        put_shared(out, e);
        out += e.name;
        out += e.stored;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put_shared(directory, e);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += e.name;
    }
    // The directory's start has to be read before the directory is appended.
    const auto at = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same
    // here.
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

}  // namespace

std::string zip_bytes(const std::vector<ZipPart>& parts) {
    std::vector<Entry> entries;
    for (const ZipPart& p : parts) {
        Entry e{p.name, p.data, 0, crc_of(p.data), static_cast<std::uint32_t>(p.data.size())};
        // Tested before `deflate`, which is therefore ignored. The size and check sum computed
        // above are then those of the compressed bytes, hence the need for stated ones.
        if (p.predeflated) {
            e.method = Z_DEFLATED;
        } else if (p.deflate) {
            RawDeflate d;
            d.add(p.data, true);
            e.stored = d.take();
            e.method = Z_DEFLATED;
        }
        if (p.stated_size) e.size = *p.stated_size;
        if (p.stated_crc) e.crc = *p.stated_crc;
        entries.push_back(std::move(e));
    }
    return archive(entries);
}

std::string deflated_repeat(const std::string& prefix, const std::string& chunk, std::size_t count,
                            const std::string& suffix) {
    // Each piece deflated on its own and flushed whole to a byte's end refers to nothing
    // before it, so the chunk is deflated once and its blocks repeated.
    const auto alone = [](const std::string& piece, int flush) {
        RawDeflate d;
        d.add(piece, flush);
        return d.take();
    };
    const std::string chunk_blocks = alone(chunk, Z_FULL_FLUSH);
    std::string out = alone(prefix, Z_FULL_FLUSH);
    for (std::size_t i = 0; i < count; ++i) out += chunk_blocks;
    return out + alone(suffix, Z_FINISH);
}

std::uint32_t repeat_crc(const std::string& prefix, const std::string& chunk, std::size_t count, const std::string& suffix) {
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
    const uLong chunk_crc = crc32(0L, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    // Joins the check sums by the chunk's length alone, so the chunk's bytes are read once
    // whatever the count.
    for (std::size_t i = 0; i < count; ++i) crc = crc32_combine(crc, chunk_crc, static_cast<z_off_t>(chunk.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(suffix.data()), static_cast<uInt>(suffix.size()));
    return static_cast<std::uint32_t>(crc);
}

ZipPart predeflated_part(std::string name, std::string deflated, std::uint32_t size, std::uint32_t crc) {
    return ZipPart{std::move(name), std::move(deflated), false, true, size, crc};
}

}  // namespace korvelin::testing
