#pragma once
// The one pattern of every wrapper: decode the arguments in order, call the body, encode
// what it gave. Included by the command files only.
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/app.hpp"
#include "records/json.hpp"

namespace korvelin::commands {

// The answer of a command whose part of the program is not built yet.
Answer not_connected(std::string_view command);

// A body's value as JSON text, or its message unchanged.
template <class T>
Answer encode(Result<T> outcome) {
    if (!outcome) return std::move(outcome).take_error();
    return records::to_json(*outcome);
}

// A body that gives nothing answers null.
inline Answer encode(Status outcome) {
    if (!outcome) return std::move(outcome).take_error();
    return std::string("null");
}

// Reads the arguments record `Args` of `command` and hands it to `body`; the first
// argument that does not decode refuses the call with its framed text.
template <class Args, class Body>
Answer with_args(std::string_view command, const std::string& args, Body&& body) {
    Result<Args> decoded = records::read_args<Args>(command, args);
    if (!decoded) return std::move(decoded).take_error();
    return std::forward<Body>(body)(std::move(*decoded));
}

}  // namespace korvelin::commands

namespace korvelin::commands {

// A command whose body is not built yet still decodes its arguments as it will, so the
// interface meets the same refusals now as later.
template <class Args>
Answer decoded_stub(std::string_view command, const std::string& args) {
    return with_args<Args>(command, args, [command](Args) { return not_connected(command); });
}

}  // namespace korvelin::commands
