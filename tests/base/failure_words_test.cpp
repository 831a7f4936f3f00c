/*
 * Checks the Russian wording of failures: an errno value becomes a phrase, a detail joins a phrase
 * after a dash, and a server's status number ends a sentence. Texts are compared whole, so
 * rewording a phrase breaks its row here.
 */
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
    // ENOSPC, EDQUOT and EFBIG share one phrase on purpose of the table: a full disk, a spent
    // quota and an oversized file read alike.
    for (const Case& c : {Case{ENOSPC, "нет места на диске"}, Case{EDQUOT, "нет места на диске"},
                          Case{EFBIG, "нет места на диске"}, Case{EACCES, "нет доступа"},
                          Case{EROFS, "диск только для чтения"}, Case{EIO, "ошибка чтения или записи диска"},
                          Case{ENAMETOOLONG, "слишком длинное имя файла"},
                          Case{EEXIST, "файл уже есть"}, Case{ENOTDIR, "в пути к файлу не папка"},
                          Case{EISDIR, "на этом месте папка"}, Case{ENOTEMPTY, "папка не пуста"},
                          Case{EXDEV, "файл на другом диске"}, Case{EBUSY, "файл занят другой программой"},
                          // A code without words of its own is said by its number, never in English.
                          Case{EPROTO, "ошибка системы " + std::to_string(EPROTO)}})
        EXPECT_EQ(system_failure(c.error), c.expected) << c.error;
}

TEST(FailureWords, DetailAfterADash) {
    // The detail's trailing newline is dropped before joining.
    EXPECT_EQ(with_detail(kConnectionLost, "transfer closed\n"), "соединение оборвалось — transfer closed");
    // A detail of blanks alone counts as none, so no dash is left hanging.
    EXPECT_EQ(with_detail(kCouldNotConnect, "  "), "не удалось соединиться");
    EXPECT_EQ(with_detail(kNoSpace, kNoSpace), "нет места на диске");
    EXPECT_EQ(server_answered(404), "сервер ответил 404");
}

}  // namespace
}  // namespace korvelin::words
