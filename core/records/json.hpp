#pragma once
// The JSON of commands: results written, arguments read. Light on purpose: the
// templates behind these live in write.hpp and read_args.hpp, and each record is
// instantiated once inside core/records.
//
// Adding a record: declare it in core/records/<name>.hpp as an aggregate with
// record_name and fields() (fields.hpp), then
//   - a result: KRV_RECORDS_WRITE(Type) in core/records/answers.cpp (and for a list
//     result, KRV_RECORDS_WRITE(std::vector<Type>));
//   - a command's arguments: a record in command_args.hpp and
//     KRV_RECORDS_READ_ARGS(Args) in command_args.cpp; a record argument is a field
//     of that Args record.
// A text field of money or a day is declared with money_field or day_field; then
// `cmake --build build --target wire-schema-update` writes the interface's types.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin::records {

// Compact JSON of a result or event payload. Never fails.
template <class T>
std::string to_json(const T& value);

// Reads the arguments record `A` of `command` from the call's JSON text, argument by
// argument in declared order. A failure is the whole text the interface shows:
// "команда {command}: аргумент {key} — {reason}", "команда {command}: нет аргумента {key}",
// or for the call's text as a whole "команда {command}: аргументы — {reason}".
template <class A>
Result<A> read_args(std::string_view command, std::string_view call_json);

}  // namespace korvelin::records
