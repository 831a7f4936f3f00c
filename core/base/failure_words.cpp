/*
 * Turns failures into short Russian texts. system_failure looks an errno value up in system_kind
 * and falls back to the bare number, while with_detail joins a kind to a library's own words and
 * server_answered puts a status into a fixed phrase. Nothing here keeps state, so the calls need
 * no order.
 */
#include "base/failure_words.hpp"

#include <cerrno>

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
        case ENAMETOOLONG:
            return "слишком длинное имя файла";
        case EEXIST:
            return "файл уже есть";
        case ENOTDIR:
            return "в пути к файлу не папка";
        case EISDIR:
            return "на этом месте папка";
        case ENOTEMPTY:
            return "папка не пуста";
        case EXDEV:
            return "файл на другом диске";
        case EBUSY:
        case ETXTBSY:
            return "файл занят другой программой";
        default:
            // An empty view marks a code without words: system_failure tests for it and prints the
            // number instead.
            return {};
    }
}

}  // namespace

std::string with_detail(std::string_view kind, std::string_view detail) {
    // Trimmed before both tests, so a detail of blanks alone, or the kind with blanks around it,
    // adds no dash.
    detail = unicode::trim(detail);
    std::string text(kind);
    if (detail.empty() || detail == kind) return text;
    text += " — ";
    text += detail;
    return text;
}

std::string server_answered(long status) { return "сервер ответил " + std::to_string(status); }

std::string system_failure(int error) {
    const std::string_view kind = system_kind(error);
    if (kind.empty()) return "ошибка системы " + std::to_string(error);
    return std::string(kind);
}

}  // namespace korvelin::words
