#include "base/sha256.hpp"

#include <sodium.h>

#include <span>

#include "base/file_read.hpp"

namespace korvelin::sha256 {
namespace {

void ensure_sodium() {
    // sodium_init is safe to call more than once, but once is enough.
    static const int ready = sodium_init();
    (void)ready;
}

std::string hex(const unsigned char (&digest)[crypto_hash_sha256_BYTES]) {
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
    KRV_CHECK(files::read_regular_blocks(path, [&](std::span<const std::byte> block) {
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.data()), block.size());
    }, most));
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return hex(digest);
}

}  // namespace korvelin::sha256
