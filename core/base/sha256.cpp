#include "base/sha256.hpp"

#include <sodium.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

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

std::string system_reason(int err) { return std::error_code(err, std::system_category()).message(); }

}  // namespace

std::string hex_of(std::string_view bytes) {
    ensure_sodium();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return hex(digest);
}

Result<std::string> hex_of_file(const std::string& path) {
    ensure_sodium();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return fail(::fmt::format("{}: {}", path, system_reason(errno)));
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    unsigned char buffer[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        if (n > 0) crypto_hash_sha256_update(&state, buffer, n);
        if (n < sizeof buffer) {
            if (std::ferror(file.get())) return fail(::fmt::format("{}: {}", path, system_reason(errno)));
            break;
        }
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return hex(digest);
}

}  // namespace korvelin::sha256
