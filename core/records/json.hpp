#pragma once
// The JSON of commands: results written, arguments read. Light on purpose: the
// templates behind these live in write.hpp and read_args.hpp, and each record is
// instantiated once inside core/records (see KRV_RECORDS_WRITE and
// KRV_RECORDS_READ_ARGS).
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin::records {

// Compact JSON of a result or event payload. Never fails.
template <class T>
std::string to_json(const T& value);

// Reads the arguments record `A` of `command` from the call's JSON text, argument by
// argument in declared order. A failure is the whole text the interface shows:
// "invalid args `{key}` for command `{command}`: {reason}".
template <class A>
Result<A> read_args(std::string_view command, std::string_view call_json);

}  // namespace korvelin::records
