/*
 * Computes SHA-256 with libsodium over a text in memory, a file given by path or a file already
 * open. Each public function makes sure the library is initialised, then hashes and turns the 32
 * raw bytes into hexadecimal. Both file variants feed a streaming state block by block, so memory
 * use does not grow with the file.
 */
#include "base/sha256.hpp"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "base/failure_words.hpp"
#include "base/file_read.hpp"

namespace korvelin::sha256 {
namespace {

// The function-local static makes the first call initialise the library, while threads arriving at
// the same time wait for it to finish.
void ensure_sodium() {
    // sodium_init is safe to call more than once, but once is enough.
    static const int ready = sodium_init();
    (void)ready;
}

std::string hex(const unsigned char (&digest)[crypto_hash_sha256_BYTES]) {
    // Two digits for each of the 32 bytes and the NUL that sodium_bin2hex writes: 65 characters,
    // of which the string keeps 64.
    char out[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(out, sizeof out, digest, sizeof digest);
    return std::string(out, crypto_hash_sha256_BYTES * 2);
}

}  // namespace

std::string hex_of(std::string_view bytes) {
    ensure_sodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hex(digest);
}

Result<std::string> hex_of_file(const std::string& path, std::optional<std::uint64_t> most) {
    ensure_sodium();
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // A failed read returns from here, so a digest of only part of the file is never given out.
    KRV_CHECK(files::read_regular_blocks(path, [&](std::span<const std::byte> block) {
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.data()), block.size());
    }, most));
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return hex(digest);
}

Result<std::string> hex_of_held(int fd, std::uint64_t size) {
    ensure_sodium();
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    unsigned char block[64 * 1024];
    // `at` moves only by what was really read, so a short read just leads to another one. With
    // `size` 0 the loop is skipped and the digest is that of empty input.
    for (std::uint64_t at = 0; at < size;) {
        // The minimum is taken in 64 bits before narrowing. For 100000 bytes the full reads are
        // 65536 and then 34464.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, size - at));
        // pread takes its own position and leaves the descriptor's offset where its holder had it.
        const ssize_t n = ::pread(fd, block, want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Error{words::system_failure(errno), errno};
        if (n == 0) break;  // cut short meanwhile: what there is
        crypto_hash_sha256_update(&state, block, static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return hex(digest);
}

}  // namespace korvelin::sha256
