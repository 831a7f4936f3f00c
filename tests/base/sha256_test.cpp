/*
 * Checks SHA-256 digests as lowercase hex, first of strings against fixed values, then of files
 * against the same values or against the in-memory digest of the same bytes. A path that cannot be
 * read must give an error, not a digest.
 */
#include "base/sha256.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

constexpr const char* kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

void write(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps bytes from being translated on Windows. The temporary stream closes at the
    // end of the statement, so the file is complete before it is hashed.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256::hex_of(""), kEmpty);
    EXPECT_EQ(sha256::hex_of("abc"), kAbc);
    // These 56 bytes, with the padding byte and the 8-byte length, exceed one 64-byte block, so a
    // second is needed.
    EXPECT_EQ(sha256::hex_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, FileIsStreamedToTheSameDigest) {
    testing::TempDir dir;
    write(dir / "abc.pdf", "abc");
    write(dir / "empty.pdf", "");
    std::string big;
    // As 7 is odd, i * 7 % 256 runs through all 256 byte values, zero included.
    for (int i = 0; i < 300'000; ++i) big.push_back(static_cast<char>(i * 7 % 256));
    write(dir / "big.pdf", big);

    EXPECT_EQ(*sha256::hex_of_file((dir / "abc.pdf").string()), kAbc);
    EXPECT_EQ(*sha256::hex_of_file((dir / "empty.pdf").string()), kEmpty);
    EXPECT_EQ(*sha256::hex_of_file((dir / "big.pdf").string()), sha256::hex_of(big));
}

TEST(Sha256, UnreadableFileNamesThePath) {
    testing::TempDir dir;
    const std::string missing = (dir / "нет.pdf").string();
    auto r = sha256::hex_of_file(missing);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find(missing), std::string::npos) << r.error();
    EXPECT_FALSE(sha256::hex_of_file(dir.path().string()).ok());  // a folder
}

}  // namespace
}  // namespace korvelin
