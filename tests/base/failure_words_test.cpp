#include "base/failure_words.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace korvelin::words {
namespace {

TEST(FailureWords, SystemErrorsByKind) {
    struct Case {
        int error;
        std::string expected;
    };
    for (const Case& c : {Case{ENOSPC, "нет места на диске — No space left on device"},
                          Case{EDQUOT, "нет места на диске — Disk quota exceeded"},
                          Case{EFBIG, "нет места на диске — File too large"},
                          Case{EACCES, "нет доступа — Permission denied"},
                          Case{EROFS, "диск только для чтения — Read-only file system"},
                          Case{EIO, "ошибка чтения или записи диска — Input/output error"},
                          Case{ENOTDIR, "ошибка системы — Not a directory"}})
        EXPECT_EQ(system_failure(c.error), c.expected) << c.error;
}

TEST(FailureWords, DetailAfterADash) {
    EXPECT_EQ(with_detail(kConnectionLost, "transfer closed\n"), "соединение оборвалось — transfer closed");
    EXPECT_EQ(with_detail(kCouldNotConnect, "  "), "не удалось соединиться");
    EXPECT_EQ(with_detail(kNoSpace, kNoSpace), "нет места на диске");
    EXPECT_EQ(server_answered(404), "сервер ответил 404");
}

}  // namespace
}  // namespace korvelin::words
