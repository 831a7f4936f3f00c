/*
 * Decodes a minisign public key and signature, both wrapped in base64, and checks Ed25519
 * signatures over a package or its BLAKE2b-512 digest. A caller holding the whole package makes
 * one call to verify_signature, which handles either form. A caller receiving pieces asks
 * signed_over for the form first, then runs start_digest, add_to_digest per piece in arrival
 * order, finish_digest once, and verify_digest_signature. Both ways end in signature_holds and
 * give back the signed comment, from which signed_version takes the version. The state shared
 * between calls is libsodium's one-time initialisation and the caller's own PackageDigest.
 */
#include "shell/signature.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvelin::shell {
namespace {

constexpr std::size_t kKeyIdBytes = 8;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

struct PublicKey {
    std::array<unsigned char, kKeyIdBytes> key_id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
    std::string algorithm;  // "Ed" or "ED"
    std::array<unsigned char, kKeyIdBytes> key_id{};
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::string trusted_comment;
    std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// sodium_init gives 0 the first time, 1 when the library is already initialised and -1 on failure,
// hence the >= 0. The static keeps the first outcome, so a failure is not retried.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Decoded bytes are fewer than their base64 characters, so a buffer of the text's size is enough
// and is cut to the real length afterwards. Line ends are skipped. Given an end pointer, libsodium
// stops at a foreign character without reporting an error, so comparing `end` with the text's end
// is what refuses trailing garbage.
std::optional<std::string> from_base64(std::string_view text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), "\r\n",
                          &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

// The lines of a minisign file, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, so the decoded file must outlive them. A final line end adds no
    // empty line: "a\r\nb\n" gives "a" and "b", and empty text gives no lines.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Copies exactly N bytes and does not look at the length of `bytes`: the caller must have checked
// the size. Anything after the first N is ignored, which lets callers pass the rest of a longer
// record.
template <std::size_t N>
void copy_into(std::array<unsigned char, N>& out, std::string_view bytes) {
    std::copy_n(reinterpret_cast<const unsigned char*>(bytes.data()), N, out.begin());
}

std::optional<PublicKey> read_public_key(std::string_view file_base64) {
    std::optional<std::string> file = from_base64(file_base64);
    if (!file) return std::nullopt;
    std::vector<std::string_view> lines = lines_of(*file);
    if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) return std::nullopt;
    std::optional<std::string> raw = from_base64(lines[1]);
    // The record is 2 bytes of algorithm, 8 of key id and 32 of key, 42 in all. The exact size
    // check comes first because the copies below rely on it.
    if (!raw || raw->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || raw->substr(0, 2) != "Ed")
        return std::nullopt;
    PublicKey key;
    copy_into(key.key_id, std::string_view(*raw).substr(2));
    copy_into(key.key, std::string_view(*raw).substr(2 + kKeyIdBytes));
    return key;
}

std::optional<Signature> read_signature(std::string_view file_base64) {
    std::optional<std::string> file = from_base64(file_base64);
    if (!file) return std::nullopt;
    std::vector<std::string_view> lines = lines_of(*file);
    // The order is fixed: untrusted comment, signature record, trusted comment, global signature.
    // Lines past the fourth are ignored.
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(kTrustedPrefix))
        return std::nullopt;
    std::optional<std::string> raw = from_base64(lines[1]);
    std::optional<std::string> global = from_base64(lines[3]);
    // The record is 2 + 8 + 64 = 74 bytes and the global signature 64. The two algorithm bytes are
    // taken as they are; form_of judges them later.
    if (!raw || raw->size() != 2 + kKeyIdBytes + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES)
        return std::nullopt;
    Signature signature;
    signature.algorithm = raw->substr(0, 2);
    copy_into(signature.key_id, std::string_view(*raw).substr(2));
    copy_into(signature.signature, std::string_view(*raw).substr(2 + kKeyIdBytes));
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    copy_into(signature.global_signature, *global);
    return signature;
}

bool verifies(const std::array<unsigned char, crypto_sign_BYTES>& signature, std::string_view message,
              const PublicKey& key) {
    return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.key.data()) == 0;
}

// `signature`, and its trusted comment under the global signature, hold for
// `signed_message`: the package or its digest, as the signature's form says.
bool signature_holds(std::string_view signed_message, const PublicKey& key, const Signature& signature) {
    // The key id only names a key and proves nothing by itself; a match still has to pass both
    // Ed25519 checks below.
    if (signature.key_id != key.key_id) return false;
    if (!verifies(signature.signature, signed_message, key)) return false;
    // The trusted comment is bound to this very signature, so it cannot be swapped in
    // from another release.
    std::string global(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
    // The signed text is the 64 raw signature bytes followed by the comment without its "trusted
    // comment: " prefix or line end. A 13-byte comment such as "version:1.2.0" makes a 77-byte
    // message; keeping the prefix would make the check fail.
    global += signature.trusted_comment;
    return verifies(signature.global_signature, global, key);
}

// The two names differ only in case, so the comparison must stay case-sensitive. Any other
// algorithm gives none, which the verifying functions treat as a mismatch.
std::optional<SignedOver> form_of(const Signature& signature) {
    if (signature.algorithm == "Ed") return SignedOver::Package;
    if (signature.algorithm == "ED") return SignedOver::Digest;
    return std::nullopt;
}

std::string_view digest_text(const DigestBytes& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace

Result<std::string> verify_signature(std::string_view package, std::string_view public_key_base64,
                                     std::string_view signature_base64) {
    const Error mismatch = fail("подпись не сошлась");
    if (!sodium_ready()) return mismatch;
    std::optional<PublicKey> key = read_public_key(public_key_base64);
    std::optional<Signature> signature = read_signature(signature_base64);
    if (!key || !signature) return mismatch;
    const std::optional<SignedOver> form = form_of(*signature);
    if (!form) return mismatch;
    bool holds = false;
    if (*form == SignedOver::Package) {
        holds = signature_holds(package, *key, *signature);
    } else {
        // The "ED" form signs the 64 digest bytes, so the package is hashed here with the same
        // three functions a piecewise download uses, and both ways verify the same message.
        PackageDigest digest = start_digest();
        add_to_digest(digest, package);
        holds = signature_holds(digest_text(finish_digest(digest)), *key, *signature);
    }
    if (!holds) return mismatch;
    return std::move(signature->trusted_comment);
}

// Nothing is verified here: the answer comes from an unchecked file and serves only to choose how
// the package is to be received.
std::optional<SignedOver> signed_over(std::string_view signature_base64) {
    std::optional<Signature> signature = read_signature(signature_base64);
    if (!signature) return std::nullopt;
    return form_of(*signature);
}

PackageDigest start_digest() {
    PackageDigest digest{};
    (void)sodium_ready();
    // No key is used, and the 64-byte output length is fixed at this point. BLAKE2b mixes the
    // length into its initial state, so it must equal the size finish_digest asks for.
    crypto_generichash_init(&digest.state, nullptr, 0, crypto_generichash_BYTES_MAX);
    return digest;
}

void add_to_digest(PackageDigest& digest, std::string_view piece) {
    crypto_generichash_update(&digest.state, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
}

// Finalising closes the state: nothing may be added afterwards, and another package needs a new
// start_digest.
DigestBytes finish_digest(PackageDigest& digest) {
    DigestBytes bytes{};
    crypto_generichash_final(&digest.state, bytes.data(), bytes.size());
    return bytes;
}

Result<std::string> verify_digest_signature(const DigestBytes& digest, std::string_view public_key_base64,
                                            std::string_view signature_base64) {
    const Error mismatch = fail("подпись не сошлась");
    if (!sodium_ready()) return mismatch;
    std::optional<PublicKey> key = read_public_key(public_key_base64);
    std::optional<Signature> signature = read_signature(signature_base64);
    // An unreadable form is an empty optional, which also differs from Digest, so unknown
    // algorithms are refused along with "Ed". Without this test, an "Ed" signature made over a
    // 64-byte file equal to the digest would pass for one over the package. The null checks stand
    // first because the later operands dereference both values.
    if (!key || !signature || form_of(*signature) != SignedOver::Digest ||
        !signature_holds(digest_text(digest), *key, *signature))
        return mismatch;
    return std::move(signature->trusted_comment);
}

Result<std::string> signed_version(std::string_view trusted_comment) {
    constexpr std::string_view kField = "version:";
    std::optional<std::string_view> version;
    int fields = 0;
    // Goes through the tab-separated fields, the last one ending at the end of the text.
    // "timestamp:1\tversion:1.4.2" counts one version field and gives "1.4.2". The three-number
    // form is not checked here.
    while (true) {
        const std::size_t tab = trusted_comment.find('\t');
        const std::string_view field = trusted_comment.substr(0, tab);
        if (field.starts_with(kField)) {
            version = field.substr(kField.size());
            ++fields;
        }
        if (tab == std::string_view::npos) break;
        trusted_comment.remove_prefix(tab + 1);
    }
    // Two version fields name no one release.
    if (fields != 1 || version->empty()) return fail("в подписи нет версии");
    return std::string(*version);
}

}  // namespace korvelin::shell
