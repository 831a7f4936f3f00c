#include "base/failure_words.hpp"

#include <cerrno>
#include <system_error>

#include "base/unicode.hpp"

namespace korvelin::words {
namespace {

std::string_view system_kind(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kNoSpace;
        case EACCES:
        case EPERM:
            return "нет доступа";
        case EROFS:
            return "диск только для чтения";
        case ENOENT:
            return "файл не найден";
        case EIO:
            return "ошибка чтения или записи диска";
        case ENOMEM:
            return "не хватило памяти";
        case EMFILE:
        case ENFILE:
            return "открыто слишком много файлов";
        default:
            return "ошибка системы";
    }
}

}  // namespace

std::string with_detail(std::string_view kind, std::string_view detail) {
    detail = unicode::trim(detail);
    std::string text(kind);
    if (detail.empty() || detail == kind) return text;
    text += " — ";
    text += detail;
    return text;
}

std::string server_answered(long status) { return "сервер ответил " + std::to_string(status); }

std::string system_failure(int error) {
    return with_detail(system_kind(error), std::error_code(error, std::generic_category()).message());
}

}  // namespace korvelin::words
