#include "registry/alias.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "base/regex_refusal.hpp"
#include "base/text_hash.hpp"
#include "base/unicode.hpp"

namespace korvelin::registry {
namespace {

constexpr std::string_view kPhonePrefix = "phone:";
constexpr std::string_view kRegexPrefix = "re:";
constexpr std::string_view kPhoneGap = R"([\s\-()]*)";
constexpr std::string_view kCaseless = "(?i)";

// The last `count` characters (code points) of UTF-8 text, each as its own bytes.
std::vector<std::string_view> last_chars(std::string_view text, std::size_t count) {
    std::vector<std::string_view> chars;
    std::size_t end = text.size();
    while (end > 0 && chars.size() < count) {
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        chars.insert(chars.begin(), text.substr(start, end - start));
        end = start;
    }
    return chars;
}

std::string phone_pattern(std::string_view digits) {
    std::string joined;
    for (std::string_view c : last_chars(digits, 10)) {
        if (!joined.empty()) joined += kPhoneGap;
        joined += c;
    }
    return std::string(R"((?<!\d)(?:(?:\+?7|8|007))") + std::string(kPhoneGap) + ")?" + joined + R"((?!\d))";
}

// The longest expression a fitting pattern makes: "(?i)" and each character escaped,
// at most four bytes; a phone number's expression is shorter.
constexpr std::size_t kMaxUserExpressionBytes = 4 + 4 * kMaxUserPatternChars;

Result<RegexPtr> compile_fresh(std::string_view pattern, std::optional<std::size_t> max_bytes = std::nullopt) {
    std::string expression;
    // A refusal's place is counted in the pattern as typed, past the program's "(?i)"; only
    // an expression the user wrote can be refused.
    regex::TypedPlace typed{.added = kCaseless.size(), .typed_before = 0};
    if (pattern.size() >= kPhonePrefix.size() && pattern.starts_with(kPhonePrefix)) {
        expression = phone_pattern(pattern.substr(kPhonePrefix.size()));
        typed = {};
    } else if (pattern.size() >= kRegexPrefix.size() && pattern.starts_with(kRegexPrefix)) {
        expression = std::string(kCaseless) + std::string(pattern.substr(kRegexPrefix.size()));
        typed.typed_before = kRegexPrefix.size();
    } else {
        expression = std::string(kCaseless) + escape_literal(pattern);
    }
    auto compiled = regex::compile_typed(expression, typed, max_bytes);
    if (!compiled) return fail(::fmt::format("{}: {}", kAliasUnread, compiled.error()));
    return compiled;
}

// Compiled patterns by their text. The directory is read afresh for every book, with
// the same few hundred patterns each time; a compiled pattern is only ever read, so one
// copy serves every directory and thread. Emptied when full, which only a stream of
// ever new patterns reaches.
class CompiledCache {
public:
    Result<RegexPtr> get(std::string_view pattern) {
        {
            std::lock_guard lock(mutex_);
            auto found = compiled_.find(pattern);
            if (found != compiled_.end()) return found->second;
        }
        KRV_TRY(RegexPtr compiled, compile_fresh(pattern));
        std::lock_guard lock(mutex_);
        if (compiled_.size() >= kMaxPatterns) compiled_.clear();
        compiled_.emplace(std::string(pattern), compiled);
        return compiled;
    }

private:
    static constexpr std::size_t kMaxPatterns = 4096;
    std::mutex mutex_;
    TextMap<RegexPtr> compiled_;
};

}  // namespace

// Every ASCII character that can mean something in an expression is escaped; letters,
// digits, the underscore, white space and non-ASCII characters stand for themselves.
std::string escape_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        bool plain = u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                     u == '_' || u <= ' ' || u == 0x7f;
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

Result<RegexPtr> compile_alias(std::string_view pattern) {
    static CompiledCache cache;
    return cache.get(pattern);
}

Status user_pattern_fits(std::string_view pattern) {
    if (unicode::char_count(pattern) <= kMaxUserPatternChars) return {};
    return fail(::fmt::format("шаблон длиннее {} знаков", kMaxUserPatternChars));
}

Result<RegexPtr> compile_user_alias(std::string_view pattern) {
    KRV_CHECK(user_pattern_fits(pattern));
    KRV_TRY(RegexPtr compiled, compile_fresh(pattern, kMaxUserExpressionBytes));
    KRV_CHECK(refuse_empty_match(*compiled));
    return compiled;
}

Status refuse_empty_match(const Regex& compiled) {
    if (regex::can_match_empty(compiled)) return fail(std::string(kEmptyMatchRefusal));
    return {};
}

Status refuse_empty_alias(std::string_view pattern) {
    const Result<RegexPtr> compiled = compile_alias(pattern);
    if (!compiled) return {};
    return refuse_empty_match(**compiled);
}

}  // namespace korvelin::registry
