/*
 * Splits a call line into its id, its command and the byte range of its arguments in one pass over
 * the top-level members. Small members go through the JSON parser, while the arguments are only
 * delimited, so their size never becomes a tree. The range is offsets into the line, so take_args
 * must get the same, unchanged line that read_call_line saw.
 */
#include "call_line.hpp"

#include "records/call_args.hpp"
#include "records/json_span.hpp"

namespace korvelin::stand {
namespace {

using nlohmann::json;

using records::json_span::kNone;
using records::json_span::skip_space;
using records::json_span::string_end;
using records::json_span::value_span;
using records::json_span::ValueSpan;

// The value whole, or none when it is no JSON or nests deeper than a command may.
std::optional<json> read_whole(std::string_view text, std::size_t depth) {
    // Checked before parsing, so a value nested too deep never becomes a tree.
    if (depth > records::kMaxNesting) return std::nullopt;
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace

CallLine read_call_line(std::string_view line) {
    CallLine call;
    std::size_t i = skip_space(line, 0);
    if (i >= line.size() || line[i] != '{') {
        // JSON that is no object is a call without a command.
        call.readable = json::accept(line);
        return call;
    }
    // Keeps what was read so far: an id met before the fault still reaches the caller.
    const auto unreadable = [&call] {
        call.readable = false;
        return call;
    };
    i = skip_space(line, i + 1);
    if (i < line.size() && line[i] == '}') {
        i = skip_space(line, i + 1);
        return i == line.size() ? call : unreadable();
    }
    while (true) {
        if (i >= line.size() || line[i] != '"') return unreadable();
        const std::size_t key_end = string_end(line, i);
        if (key_end == kNone) return unreadable();
        const std::optional<json> key = read_whole(line.substr(i, key_end - i), 0);
        if (!key || !key->is_string()) return unreadable();
        i = skip_space(line, key_end);
        if (i >= line.size() || line[i] != ':') return unreadable();
        i = skip_space(line, i + 1);
        const ValueSpan value = value_span(line, i);
        if (value.end == kNone) return unreadable();
        const std::string& name = key->get_ref<const std::string&>();
        if (name == "args") {
            call.args_begin = i;
            call.args_end = value.end;
        } else {
            std::optional<json> read = read_whole(line.substr(i, value.end - i), value.depth);
            if (!read) return unreadable();
            if (name == "id") {
                call.id = std::move(*read);
            } else if (name == "cmd") {
                // A later "cmd" that is no string clears an earlier good one.
                call.cmd = read->is_string() ? std::optional(read->get<std::string>()) : std::nullopt;
            }
        }
        i = skip_space(line, value.end);
        if (i < line.size() && line[i] == ',') {
            i = skip_space(line, i + 1);
            continue;
        }
        if (i < line.size() && line[i] == '}') break;
        return unreadable();
    }
    return skip_space(line, i + 1) == line.size() ? call : unreadable();
}

std::string take_args(std::string line, const CallLine& call) {
    if (call.args_end == call.args_begin) return "{}";
    // The tail goes first, as cutting the front would shift args_end. For {"cmd":"a","args":[1]}
    // the range is 18 to 21: erase(21) drops the brace, then erase(0, 18) leaves [1].
    line.erase(call.args_end);
    line.erase(0, call.args_begin);
    return line;
}

}  // namespace korvelin::stand
