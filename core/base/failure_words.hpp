#pragma once
// Library and system failures said in Russian: the kind first, a library's own detail
// after a dash where it is the user's to read (a server's words), so a user reads what
// happened and a report still carries the specifics. A system error is said by its kind
// alone: the system's English text never reaches a refusal.
#include <string>
#include <string_view>

namespace korvelin::words {

inline constexpr std::string_view kNoSpace = "нет места на диске";
inline constexpr std::string_view kConnectionLost = "соединение оборвалось";
inline constexpr std::string_view kCouldNotConnect = "не удалось соединиться";

// "{kind} — {detail}"; the kind alone when the detail is empty or says the same.
std::string with_detail(std::string_view kind, std::string_view detail);

// "сервер ответил 404".
std::string server_answered(long status);

// A system error code (errno) in the user's words: ENOSPC, EDQUOT and EFBIG read
// "нет места на диске", EACCES "нет доступа" and so on; a code without words of its own
// "ошибка системы 71".
std::string system_failure(int error);

}  // namespace korvelin::words
