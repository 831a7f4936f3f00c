#include "call_line.hpp"

#include <algorithm>

#include "records/call_args.hpp"

namespace korvelin::stand {
namespace {

using nlohmann::json;

constexpr std::size_t kNone = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t skip_space(std::string_view s, std::size_t i) {
    while (i < s.size() && is_space(s[i])) ++i;
    return i;
}

// Just past the closing quote of the string opening at `i`, or kNone.
std::size_t string_end(std::string_view s, std::size_t i) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return kNone;
}

struct ValueSpan {
    std::size_t end = kNone;
    std::size_t depth = 0;  // arrays and objects one inside another
};

// Where the value opening at `i` ends, by its brackets and quotes alone: whether it is
// JSON is for its reader to say.
ValueSpan value_span(std::string_view s, std::size_t i) {
    if (i >= s.size()) return {};
    if (s[i] == '"') return {string_end(s, i), 0};
    if (s[i] == '{' || s[i] == '[') {
        std::size_t depth = 0, deepest = 0;
        while (i < s.size()) {
            const char c = s[i];
            if (c == '"') {
                i = string_end(s, i);
                if (i == kNone) return {};
                continue;
            }
            if (c == '{' || c == '[') {
                deepest = std::max(deepest, ++depth);
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return {i + 1, deepest};
            }
            ++i;
        }
        return {};
    }
    const std::size_t begin = i;
    while (i < s.size() && !is_space(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']') ++i;
    return {i == begin ? kNone : i, 0};
}

// The value whole, or none when it is no JSON or nests deeper than a command may.
std::optional<json> read_whole(std::string_view text, std::size_t depth) {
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
    line.erase(call.args_end);
    line.erase(0, call.args_begin);
    return line;
}

}  // namespace korvelin::stand
