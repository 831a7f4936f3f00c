#pragma once
// One wrapper over PCRE2 (8-bit, UTF + UCP + DOLLAR_ENDONLY, JIT where available).
// A pattern is compiled once and shared read-only between threads; every match runs
// with explicit match, depth and heap limits, and a limit reached counts as no match.
// A subject that is not valid UTF-8 never matches.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace korvelin {

struct Regex;  // opaque compiled pattern
using RegexPtr = std::shared_ptr<const Regex>;

struct RegexSpan {
    std::size_t start = 0;
    std::size_t end = 0;
};

// One match: group 0 is the whole match; an unset group is std::nullopt.
struct RegexMatch {
    std::vector<std::optional<RegexSpan>> groups;

    std::size_t start() const { return groups[0]->start; }
    std::size_t end() const { return groups[0]->end; }
    // The text of group i in `subject`, or nullopt when the group did not take part.
    std::optional<std::string_view> group(std::string_view subject, std::size_t i) const;
};

namespace regex {

class CheckedText;
// None when `subject` is not valid UTF-8: such a subject never matches.
std::optional<CheckedText> checked(std::string_view subject);

// A subject found valid UTF-8 once, for many patterns searched over it. Only `checked`
// makes one: the engine is told not to check it again.
class CheckedText {
public:
    std::string_view text() const { return text_; }

private:
    explicit CheckedText(std::string_view text) : text_(text) {}
    friend std::optional<CheckedText> checked(std::string_view subject);
    std::string_view text_;
};

// Compiles `pattern`; the failure says why and where in Russian (base/regex_refusal.hpp).
// A pattern longer than `max_bytes` is refused by the engine before it is looked at.
Result<RegexPtr> compile(std::string_view pattern);
Result<RegexPtr> compile(std::string_view pattern, std::size_t max_bytes);
// Compiles a pattern written in the program itself; a failure is a programming error
// reported on standard error, and the result is a pattern that never matches.
RegexPtr compile_static(std::string_view pattern);

std::size_t group_count(const Regex& re);
// Whether the pattern can match the empty text somewhere: the engine's shortest match is
// empty (`^`, `$`, `(?:)`, `\b`, `x?`, a look-ahead alone).
bool can_match_empty(const Regex& re);

std::optional<RegexMatch> find(const Regex& re, std::string_view subject, std::size_t from = 0);
bool is_match(const Regex& re, std::string_view subject);
bool is_match(const Regex& re, CheckedText subject);
std::vector<RegexMatch> find_all(const Regex& re, std::string_view subject);
// Every match replaced by `literal` exactly as written ("$1" stays "$1").
std::string replace_all(const Regex& re, std::string_view subject, std::string_view literal);

// The same searches taking only matches of at least one character: a pattern that matches
// the empty text (a look-ahead, "\b", "x*") matches only where it takes some. Used where
// a match is replaced by a user's label, which an empty match would insert between every
// two characters.
bool is_nonempty_match(const Regex& re, CheckedText subject);
bool is_nonempty_match(const Regex& re, std::string_view subject);
// Every non-empty match replaced by `literal`; none when the result would be longer than
// `max_bytes`, found as it is built, never after building more.
std::optional<std::string> replace_nonempty(const Regex& re, std::string_view subject, std::string_view literal,
                                            std::size_t max_bytes);

// A bound on the processor time of the searches, on the constructing thread while the
// budget lives, of the patterns compiled under it or handed to `count` (a user's new
// pattern, not the stored ones its preview also runs), and of every search while a
// CountEverySearch lives: about one search in a few, picked at random so that no
// rhythm of the work hides the dear ones, is timed and counts for the rest, and the
// machine code made for a counted pattern counts whole. Once past the bound every
// further search of the thread fails at once (no match) and `exhausted` says so, so the
// work around the searches ends soon and its caller refuses the answer. Budgets nest:
// the innermost one counts.
class SearchBudget {
public:
    explicit SearchBudget(std::chrono::nanoseconds processor_time);
    ~SearchBudget();
    SearchBudget(const SearchBudget&) = delete;
    SearchBudget& operator=(const SearchBudget&) = delete;

    bool exhausted() const { return exhausted_; }
    std::uint64_t serial() const { return serial_; }
    // The searches of `re` count too, however it was compiled (a pattern shared from a
    // cache of compiled ones).
    void count(RegexPtr re);
    // Whether the searches of `re` count.
    bool counts(const Regex& re) const;
    // Whether the next counted search is to be timed.
    bool times_next();
    // Counts the searches' time by the steady clock, as much of it as the thread had the
    // processor over the same stretch: the time is weighed when the share of the stretch it
    // fell in is known, at once when it is dear.
    void spend(std::chrono::nanoseconds time);

private:
    friend class CountEverySearch;

    // The thread's share of the processor since the last look, looked at once in many
    // searches (its own clock is a system call), and the time spent since then weighed by it.
    void look_at_share();

    std::chrono::nanoseconds limit_;
    std::chrono::nanoseconds spent_{0};
    std::chrono::nanoseconds unweighed_{0};  // spent since the last look, not yet weighed
    std::uint32_t searches_ = 0;
    std::uint64_t pick_;  // the state of the random pick of timed searches
    int every_ = 0;       // CountEverySearch alive
    std::vector<RegexPtr> counted_;
    double share_ = 1.0;
    std::chrono::steady_clock::time_point looked_wall_{};
    std::chrono::nanoseconds looked_processor_{0};
    bool exhausted_ = false;
    std::uint64_t serial_;
    SearchBudget* outer_;
};

// Whether the innermost budget of this thread is spent: work around the searches may
// stop early, its answer is refused anyway.
bool search_budget_spent();
// `re` counted by the innermost budget of this thread, if any (SearchBudget::count).
void count_under_budget(RegexPtr re);
// Whether the searches of `re` count against the innermost budget of this thread.
bool counted_by_budget(const Regex& re);

// While it lives, every search of the thread counts against the innermost budget,
// whatever its pattern: the work a counted pattern brought on (a text its replacement
// changed, searched by the patterns after it). Nothing without a budget.
class CountEverySearch {
public:
    CountEverySearch();
    ~CountEverySearch();
    CountEverySearch(const CountEverySearch&) = delete;
    CountEverySearch& operator=(const CountEverySearch&) = delete;

private:
    SearchBudget* budget_;
};

}  // namespace regex
}  // namespace korvelin
