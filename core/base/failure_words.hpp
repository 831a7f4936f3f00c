#pragma once
// Library and system failures said in Russian: the kind first, the library's own detail
// after a dash, so a user reads what happened and a report still carries the specifics.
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

// The kind of a system error code (errno) with the system's text after a dash:
// ENOSPC, EDQUOT and EFBIG read "нет места на диске — File too large" and so on.
std::string system_failure(int error);

}  // namespace korvelin::words
