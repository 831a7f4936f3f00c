// The one reader of the data folder's files: a regular file of the user's is read whole
// and no further than asked; a link, a pipe, a folder or a missing name is refused at
// once, in its own words.
#include "base/file_read.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/file_write.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileRead, ARegularFileIsReadWholeUpToItsBound) {
    testing::TempDir dir;
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += static_cast<char>('a' + i % 26);  // more than one block
    put(dir / "big.pdf", text);
    put(dir / "empty.pdf", "");

    Result<std::string> whole = files::read_regular_file(dir / "big.pdf");
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(*whole, text);
    Result<std::string> bounded = files::read_regular_file(dir / "big.pdf", text.size());
    ASSERT_TRUE(bounded) << bounded.error();
    EXPECT_EQ(bounded->size(), text.size());
    Result<std::string> empty = files::read_regular_file(dir / "empty.pdf", 0);
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, "");

    Result<std::string> larger = files::read_regular_file(dir / "big.pdf", text.size() - 1);
    ASSERT_FALSE(larger);
    EXPECT_EQ(larger.failure().code, EFBIG);
    EXPECT_EQ(larger.error(), (dir / "big.pdf").string() + " — больше 99999 байт: не читается");

    std::string blocks;
    const Status read = files::read_regular_blocks(dir / "big.pdf", [&](std::span<const std::byte> block) {
        blocks.append(reinterpret_cast<const char*>(block.data()), block.size());
    });
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(blocks, text);
}

// Nothing but a regular file is read, and nothing waits: a pipe with no writer would
// hold a plain open for ever.
TEST(FileRead, WhatIsNoRegularFileIsRefusedAtOnce) {
    testing::TempDir dir;
    put(dir / "target.pdf", "bytes");
    fs::create_symlink(dir / "target.pdf", dir / "link.pdf");
    ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.pdf");

    struct Case {
        fs::path path;
        std::string refusal;
        int code;
    };
    const Case cases[] = {
        {dir / "link.pdf", files::link_refusal(dir / "link.pdf"), 0},
        {dir / "pipe.pdf", files::not_regular_text(dir / "pipe.pdf", "именованный канал"), 0},
        {dir / "folder.pdf", files::not_regular_text(dir / "folder.pdf", "папка"), 0},
        {dir / "missing.pdf", (dir / "missing.pdf").string() + ": файл не найден", ENOENT},
    };
    for (const Case& c : cases) {
        Result<std::string> whole = files::read_regular_file(c.path);
        ASSERT_FALSE(whole) << c.path;
        EXPECT_EQ(whole.error(), c.refusal);
        EXPECT_EQ(whole.failure().code, c.code) << c.path;
        bool taken = false;
        const Status blocks = files::read_regular_blocks(c.path, [&](std::span<const std::byte>) { taken = true; });
        ASSERT_FALSE(blocks) << c.path;
        EXPECT_EQ(blocks.error(), c.refusal);
        EXPECT_FALSE(taken) << c.path;
    }
}

// A kernel text tells no size: it is read up to the bound given.
TEST(FileRead, AKernelTextIsReadUpToItsBound) {
    Result<std::string> status = files::read_kernel_text("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status) << status.error();
    EXPECT_NE(status->find("Pid:"), std::string::npos);
    Result<std::string> start = files::read_kernel_text("/proc/self/status", 5);
    ASSERT_TRUE(start) << start.error();
    EXPECT_EQ(*start, status->substr(0, 5));
    EXPECT_FALSE(files::read_kernel_text("/proc/self/no-such-text", 10));
}

}  // namespace
}  // namespace korvelin
