// The package's signature, minisign form: both algorithms verify with the publisher's
// key, and any spoiled part fails with one text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shell/config.hpp"
#include "shell/signature.hpp"
#include "support/release_signing.hpp"

namespace korvelin {
namespace {

using testing::SignatureParts;

// A package is signed with a key made for the test, and shell::verify_signature gets its bytes
// with the public key and the signature as base64 text. Success gives back the trusted comment;
// each failure here gives the same message, so a caller can't tell from it which part was wrong.
// The failing cases either spoil a signature that would verify or hand over text that can't be
// read as a key or a signature.
const std::string kPackage = "#!/bin/sh\necho Корвелин 1.23.0\n" + std::string(5000, 'x');
const std::string kComment = testing::release_comment("1.23.0");

// In minisign's format ED signs a hash of the package and Ed the package itself. The signature
// carries the name, and the verifier has to choose the matching form from it.
TEST(UpdaterSignature, BothAlgorithmsOfTheKeyVerify) {
    const testing::SigningKey key = testing::make_signing_key();
    for (const char* algorithm : {"ED", "Ed"}) {
        const std::string signature = testing::signature_base64(testing::sign_package(key, kPackage, kComment, algorithm));
        Result<std::string> verified = shell::verify_signature(kPackage, testing::public_key_base64(key), signature);
        ASSERT_TRUE(verified) << algorithm << ": " << verified.error();
        // The comment is the value of a successful check, so a caller reads the version from text
        // that the signature has already vouched for.
        EXPECT_EQ(*verified, kComment);
    }
}

TEST(UpdaterSignature, AnySpoiledPartFails) {
    const testing::SigningKey key = testing::make_signing_key();
    const testing::SigningKey other = testing::make_signing_key();
    struct Case {
        const char* what;
        // The change is made in place, on the signature's parts before they are encoded, on the
        // package or on the public key's text.
        std::function<void(SignatureParts&, std::string& package, std::string& public_key)> spoil;
    };
    const Case cases[] = {
        {"a flipped package byte", [](SignatureParts&, std::string& p, std::string&) { p[100] ^= 0x01; }},
        {"a shorter package", [](SignatureParts&, std::string& p, std::string&) { p.pop_back(); }},
        {"a wrong key id", [](SignatureParts& s, std::string&, std::string&) { s.key_id[0] ^= 0x01; }},
        {"a changed trusted comment", [](SignatureParts& s, std::string&, std::string&) { s.trusted_comment += "x"; }},
        {"a changed global signature", [](SignatureParts& s, std::string&, std::string&) { s.global_signature[5] ^= 1; }},
        {"a changed signature", [](SignatureParts& s, std::string&, std::string&) { s.signature[0] ^= 0x01; }},
        {"an unknown algorithm", [](SignatureParts& s, std::string&, std::string&) { s.algorithm = "Ex"; }},
        {"the Ed form named ED", [](SignatureParts& s, std::string&, std::string&) { s.algorithm = "Ed"; }},
        {"another key with the same id",
         [&](SignatureParts&, std::string&, std::string& k) {
             // This key pair is `other`'s under the id of the signing key, so comparing ids passes
             // and the failure has to come from the signature check itself.
             testing::SigningKey impostor = other;
             impostor.key_id = key.key_id;
             k = testing::public_key_base64(impostor);
         }},
        {"the program's own key", [](SignatureParts&, std::string&, std::string& k) {
             // The key in the program's configuration is not the one that signed here, so it must
             // not be accepted in place of the key passed in.
             k = std::string(config::app().update.public_key);
         }},
    };
    for (const Case& c : cases) {
        // Signed anew for each case, since spoil alters the parts and one case's damage must not
        // reach the next.
        SignatureParts parts = testing::sign_package(key, kPackage, kComment, "ED");
        std::string package = kPackage;
        std::string public_key = testing::public_key_base64(key);
        c.spoil(parts, package, public_key);
        // The parts are encoded only now, after spoil, so the base64 is well formed and the
        // failure comes from the contents.
        Result<std::string> verified = shell::verify_signature(package, public_key, testing::signature_base64(parts));
        ASSERT_FALSE(verified) << c.what;
        EXPECT_EQ(verified.error(), "подпись не сошлась") << c.what;
    }
}

TEST(UpdaterSignature, UnreadableKeyOrSignatureFails) {
    const testing::SigningKey key = testing::make_signing_key();
    const std::string good = testing::signature_base64(testing::sign_package(key, kPackage, kComment));
    const std::string public_key = testing::public_key_base64(key);
    // Each pair is a public key and a signature. The first three spoil the signature: empty, not
    // base64, and a lone comment line with no signature after it. The last two spoil the key:
    // empty, and one whose second line, AAAA, decodes to just three bytes, too few for a key.
    const std::pair<std::string, std::string> cases[] = {
        {public_key, ""},
        {public_key, "не base64"},
        {public_key, testing::to_base64("untrusted comment: x\n")},
        {"", good},
        {testing::to_base64("untrusted comment: x\nAAAA\n"), good},
    };
    for (const auto& [k, s] : cases) {
        Result<std::string> verified = shell::verify_signature(kPackage, k, s);
        ASSERT_FALSE(verified) << s;
        EXPECT_EQ(verified.error(), "подпись не сошлась");
    }
}

}  // namespace
}  // namespace korvelin
