#pragma once
// The reader behind records::read_args. Include only in the .cpp that instantiates
// argument readers (KRV_RECORDS_READ_ARGS), not in widely used headers.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "records/call_args.hpp"
#include "records/json.hpp"
#include "records/read.hpp"
#include "records/wanted.hpp"

namespace korvelin::records {
namespace read_detail {

// "команда {command}: аргумент {key} — {reason}", "команда {command}: нет аргумента {key}"
// and, for the call as a whole, "команда {command}: аргументы — {reason}".
Error wrap_arg_failure(std::string_view command, std::string_view key, std::string_view reason);
Error missing_arg(std::string_view command, std::string_view key);
Error call_failure(std::string_view command, std::string_view reason);
// "команда {command}: {text}": a record's own refusal of arguments read one by one.
Error framed(std::string_view command, std::string_view text);

template <class T>
inline constexpr bool is_bytes = std::is_same_v<T, Bytes> || std::is_same_v<T, std::optional<Bytes>>;

template <class T>
Status read_arg(CallArgs& call, std::string_view command, std::string_view key, T& out) {
    if constexpr (is_bytes<T>) {
        if (auto it = call.bytes.find(key); it != call.bytes.end()) {
            if (it->second.failure) return wrap_arg_failure(command, key, *it->second.failure);
            out = std::move(it->second.bytes);
            return {};
        }
    }
    auto it = call.values.find(key);
    if (it == call.values.end()) {
        if constexpr (is_optional<T>::value) {
            out.reset();
            return {};
        } else {
            return missing_arg(command, key);
        }
    }
    Status status = read_value(*it, out, Source::Argument);
    if (!status.ok()) return wrap_arg_failure(command, key, status.error());
    return {};
}

}  // namespace read_detail

template <class A>
Result<A> read_args(std::string_view command, std::string_view call_json) {
    std::vector<std::string_view> byte_keys;
    for_each_field<A>([&](auto, const auto& f) {
        using Member = std::remove_cvref_t<decltype(std::declval<A&>().*(f.member))>;
        if constexpr (read_detail::is_bytes<Member>) byte_keys.push_back(f.key);
    });
    auto parsed = parse_call_args(call_json, byte_keys, &wanted_of<A>());
    if (!parsed.ok()) return read_detail::call_failure(command, parsed.error());
    CallArgs& call = parsed.value();
    if (call.too_deep) {
        if (call.too_deep->key.empty()) return read_detail::call_failure(command, call.too_deep->reason);
        return read_detail::wrap_arg_failure(command, call.too_deep->key, call.too_deep->reason);
    }

    A out{};
    Status status;
    // Arguments in declared order; the first failure is the one reported.
    for_each_field<A>([&](auto, const auto& f) {
        if (status.ok()) status = read_detail::read_arg(call, command, f.key, out.*(f.member));
    });
    if (!status.ok()) return std::move(status).take_error();
    // A record whose arguments go together says what of them it refuses.
    if constexpr (requires(const A& a) { a.refusal(); }) {
        if (std::optional<std::string> reason = out.refusal()) return read_detail::framed(command, *reason);
    }
    return out;
}

}  // namespace korvelin::records

// Instantiates records::read_args for one arguments record, once, in a .cpp of core/records.
#define KRV_RECORDS_READ_ARGS(...) \
    template korvelin::Result<__VA_ARGS__> korvelin::records::read_args<__VA_ARGS__>(std::string_view, std::string_view)
