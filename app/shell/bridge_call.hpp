#pragma once
// A call as the page's message brings it to the bridge: the command's name and its
// arguments' JSON text, each bounded before it is copied out of the page's string.
#include <jsc/jsc.h>

#include <string>

#include "base/result.hpp"
#include "pdf/statement_size.hpp"

namespace korvelin::shell {

// The longest arguments a call may carry, in the page's UTF-16 units: a statement file at
// its bound as a JSON array (up to four characters a byte), with room for its name.
inline constexpr double kMaxArgumentsLength = 4.0 * static_cast<double>(pdf::kMaxStatementBytes) + (1 << 20);

// The longest command name, in the same units.
inline constexpr double kMaxCommandLength = 256;

struct BridgeCall {
    std::string command;
    std::string args;
};

// The message's `cmd` and `args`, both strings; arguments longer than `most` are refused
// unread, worded for `import_pdf` as the file's size. Otherwise the refusal is
// "неверный вызов команды".
Result<BridgeCall> read_call(JSCValue* message, double most = kMaxArgumentsLength);

}  // namespace korvelin::shell
