#include "base/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "base/regex_refusal.hpp"
#include "base/unicode.hpp"

namespace korvelin {

struct Regex {
    pcre2_code* code = nullptr;
    std::uint32_t groups = 0;  // capture groups, without group 0
    // The machine code is made before the first search, not at compile time: a program
    // compiles hundreds of patterns (aliases, rules) of which a run may search with few.
    mutable std::once_flag jit;
    // The serial of the search budget the pattern was compiled under, 0 for none: only
    // the searches of a pattern compiled under a budget count against it.
    std::uint64_t budget = 0;

    Regex() = default;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;
    ~Regex() { pcre2_code_free(code); }
};

std::optional<std::string_view> RegexMatch::group(std::string_view subject, std::size_t i) const {
    if (i >= groups.size() || !groups[i]) return std::nullopt;
    return subject.substr(groups[i]->start, groups[i]->end - groups[i]->start);
}

namespace regex {
namespace {

// \C could stop a match inside a code point, after which the next search would start
// in the middle of a character; no pattern of ours or of a user needs it.
constexpr std::uint32_t kCompileOptions = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_BACKSLASH_C;

// Limits of one search. The interpreter honours all three; the JIT honours the match
// limit (counted its own way) and is bounded in memory by its stack cap instead of
// the depth and heap limits. The match limit grows with the subject: a lazy scan such
// as "Итого.*?(\d+)" over a whole statement page needs about one step a byte and
// must not turn into a silent "no match", while catastrophic backtracking on a
// description still gives up within tens of microseconds.
constexpr std::uint32_t kMatchLimitBase = 10'000;
constexpr std::uint32_t kMatchLimitPerByte = 64;
constexpr std::uint32_t kMatchLimitMax = 200'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;
constexpr std::uint32_t kHeapLimitKiB = 16 * 1024;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 512 * 1024;

// Per-thread match context and JIT stack: a compiled pattern is shared read-only,
// everything a search writes belongs to the searching thread.
struct ThreadMatchContext {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jit_stack = nullptr;

    ThreadMatchContext() {
        context = pcre2_match_context_create(nullptr);
        if (context == nullptr) return;
        pcre2_set_match_limit(context, kMatchLimitBase);
        pcre2_set_depth_limit(context, kDepthLimit);
        pcre2_set_heap_limit(context, kHeapLimitKiB);
        jit_stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
        // Without a stack of our own the JIT falls back to 32 KiB on the machine stack,
        // which is a cap as well.
        if (jit_stack != nullptr) pcre2_jit_stack_assign(context, nullptr, jit_stack);
    }
    ~ThreadMatchContext() {
        pcre2_jit_stack_free(jit_stack);
        pcre2_match_context_free(context);
    }
    ThreadMatchContext(const ThreadMatchContext&) = delete;
    ThreadMatchContext& operator=(const ThreadMatchContext&) = delete;
};

// One search in this many of a budget's own patterns is timed, and counts for them all:
// even the cheapest clock read around every search would cost more than many a search.
constexpr std::uint32_t kSearchesPerTiming = 8;
// The thread's share of the processor is looked at once in this many: on a search that
// is not timed, since the system call slows the search after it.
constexpr std::uint32_t kSearchesPerShare = 512;
// Time spent past this since the last look is weighed at once: a dear search ends a spent
// budget promptly, and a wait for the processor inside a timed search (counted eight times
// over) is weighed by the share of the very stretch it fell in.
constexpr std::chrono::milliseconds kWeighAfter{4};

std::chrono::nanoseconds thread_processor_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// For the process, so that no two budgets of any threads share a serial.
std::atomic<std::uint64_t> budget_serials{0};

thread_local SearchBudget* current_budget = nullptr;

pcre2_match_context* match_context() {
    thread_local ThreadMatchContext ctx;
    return ctx.context;
}

// Match data belongs to the searching thread and is reused between searches: results
// are copied out before a search returns, so a nested search on the same thread may
// reuse it. It grows to the largest group count met.
pcre2_match_data* thread_match_data(std::uint32_t pairs) {
    struct Holder {
        pcre2_match_data* data = nullptr;
        std::uint32_t pairs = 0;
        ~Holder() { pcre2_match_data_free(data); }
    };
    thread_local Holder holder;
    if (holder.data == nullptr || holder.pairs < pairs) {
        const std::uint32_t want = pairs < 16 ? 16 : pairs;
        pcre2_match_data* data = pcre2_match_data_create(want, nullptr);
        if (data == nullptr) return nullptr;
        pcre2_match_data_free(holder.data);
        holder.data = data;
        holder.pairs = want;
    }
    return holder.data;
}

bool at_char_start(std::string_view s, std::size_t at) {
    return at == s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

std::size_t next_char(std::string_view s, std::size_t at) {
    ++at;
    while (at < s.size() && !at_char_start(s, at)) ++at;
    return at;
}

std::uint32_t match_limit_for(std::size_t subject_bytes) {
    const std::size_t limit = kMatchLimitBase + subject_bytes * kMatchLimitPerByte;
    return limit > kMatchLimitMax ? kMatchLimitMax : static_cast<std::uint32_t>(limit);
}

// Makes the pattern's machine code before its first search; a pattern whose searches a
// budget counts pays for it there, whole: a long pattern's takes longer than many a search.
void make_machine_code(const Regex& re, SearchBudget* counting) {
    std::call_once(re.jit, [&] {
        const auto before = std::chrono::steady_clock::now();
        pcre2_jit_compile(re.code, PCRE2_JIT_COMPLETE);
        if (counting == nullptr) return;
        counting->spend(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - before));
    });
}

// One search at `from` in a subject already checked as UTF-8; the engine's result
// code, with the match left in the thread's match data. A limit reached or any other
// engine error is negative and counts as no match.
int run(const Regex& re, std::string_view subject, std::size_t from, std::uint32_t options,
        pcre2_match_data*& data) {
    pcre2_match_context* ctx = match_context();
    data = thread_match_data(re.groups + 1);
    if (re.code == nullptr || data == nullptr || ctx == nullptr) return PCRE2_ERROR_NOMEMORY;
    SearchBudget* budget = current_budget;
    if (budget != nullptr && budget->exhausted()) return PCRE2_ERROR_MATCHLIMIT;
    const bool counted = budget != nullptr && budget->counts(re);
    // JIT where the platform has it; the interpreter serves otherwise.
    make_machine_code(re, counted ? budget : nullptr);
    pcre2_set_match_limit(ctx, match_limit_for(subject.size()));
    const auto match = [&] {
        return pcre2_match(re.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from,
                           options | PCRE2_NO_UTF_CHECK, data, ctx);
    };
    if (!counted || !budget->times_next()) return match();
    // Timed by the steady clock, read without a system call: the thread's own processor
    // clock is one, dearer than a short search, and the search after it runs slower for it
    // (more so in a virtual machine or a checking build), so that, counted eight times
    // over, it refused ordinary patterns over a large book. The wall time is weighed by the
    // thread's share of the processor, so a loaded machine does not count the waits.
    const auto before = std::chrono::steady_clock::now();
    const int result = match();
    budget->spend(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - before) *
                  kSearchesPerTiming);
    return result;
}

std::optional<RegexMatch> search(const Regex& re, std::string_view subject, std::size_t from,
                                 std::uint32_t options) {
    pcre2_match_data* data = nullptr;
    if (run(re, subject, from, options, data) < 0) return std::nullopt;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    const std::uint32_t pairs = pcre2_get_ovector_count(data);
    // A \K inside a look-ahead can put the start after the end; such a match is refused.
    if (ov[0] > ov[1]) return std::nullopt;
    RegexMatch m;
    m.groups.resize(re.groups + 1);
    for (std::uint32_t i = 0; i <= re.groups && i < pairs; ++i) {
        if (ov[2 * i] == PCRE2_UNSET) continue;
        m.groups[i] = RegexSpan{ov[2 * i], ov[2 * i + 1]};
    }
    return m;
}

// Every match, left to right. After an empty match the next search first tries a
// non-empty match at the same place, then moves on by one code point.
template <class F>
void each_match(const Regex& re, std::string_view subject, F&& on_match) {
    if (!unicode::is_valid_utf8(subject)) return;
    std::size_t from = 0;
    std::uint32_t options = 0;
    while (from <= subject.size()) {
        auto m = search(re, subject, from, options);
        if (!m) {
            if (options == 0) return;
            // No non-empty match here: step over one character and search normally.
            if (from >= subject.size()) return;
            from = next_char(subject, from);
            options = 0;
            continue;
        }
        if (m->start() < from) return;
        const std::size_t end = m->end();
        const bool empty = m->start() == end;
        on_match(std::move(*m));
        from = end;
        options = empty ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
    }
}

// Every match of at least one character, left to right; stops when `on_match` gives false.
template <class F>
void each_nonempty_match(const Regex& re, CheckedText checked, F&& on_match) {
    const std::string_view subject = checked.text();
    std::size_t from = 0;
    while (from < subject.size()) {
        auto m = search(re, subject, from, PCRE2_NOTEMPTY);
        if (!m || m->start() < from) return;
        // A \K may still leave nothing of a match that took some: stepped over.
        if (m->end() == m->start()) {
            from = next_char(subject, m->end());
            continue;
        }
        const std::size_t end = m->end();
        if (!on_match(*m)) return;
        from = end;
    }
}

}  // namespace

namespace {

Result<RegexPtr> compile_with(std::string_view pattern, pcre2_compile_context* context, TypedPlace typed) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kCompileOptions,
                                     &error, &offset, context);
    if (code == nullptr) return fail(refusal_text(error, pattern, offset, typed));
    auto re = std::make_shared<Regex>();
    re->code = code;
    if (current_budget != nullptr) re->budget = current_budget->serial();
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &re->groups);
    return RegexPtr(std::move(re));
}

}  // namespace

Result<RegexPtr> compile_typed(std::string_view expression, TypedPlace typed, std::optional<std::size_t> max_bytes) {
    if (!max_bytes) return compile_with(expression, nullptr, typed);
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    if (!context) return fail("не хватило памяти для шаблона");
    pcre2_set_max_pattern_length(context.get(), *max_bytes);
    return compile_with(expression, context.get(), typed);
}

Result<RegexPtr> compile(std::string_view pattern) { return compile_typed(pattern, {}); }

Result<RegexPtr> compile(std::string_view pattern, std::size_t max_bytes) { return compile_typed(pattern, {}, max_bytes); }

SearchBudget::SearchBudget(std::chrono::nanoseconds processor_time)
    : limit_(processor_time), serial_(++budget_serials), outer_(current_budget) {
    // Any seed but zero serves the pick: it only has to keep no rhythm of the searches.
    pick_ = 0x9E3779B97F4A7C15ULL * serial_ | 1;
    current_budget = this;
}

SearchBudget::~SearchBudget() { current_budget = outer_; }

bool search_budget_spent() { return current_budget != nullptr && current_budget->exhausted(); }

void SearchBudget::count(RegexPtr re) {
    if (re) counted_.push_back(std::move(re));
}

bool SearchBudget::counts(const Regex& re) const {
    if (every_ > 0 || re.budget == serial_) return true;
    for (const RegexPtr& counted : counted_)
        if (counted.get() == &re) return true;
    return false;
}

void count_under_budget(RegexPtr re) {
    if (current_budget != nullptr) current_budget->count(std::move(re));
}

bool counted_by_budget(const Regex& re) { return current_budget != nullptr && current_budget->counts(re); }

CountEverySearch::CountEverySearch() : budget_(current_budget) {
    if (budget_ != nullptr) ++budget_->every_;
}

CountEverySearch::~CountEverySearch() {
    if (budget_ != nullptr) --budget_->every_;
}

bool SearchBudget::times_next() {
    // The share is looked at on a search that is not timed: its system call slows the
    // search after it.
    if (searches_++ % kSearchesPerShare == 0) {
        look_at_share();
        return false;
    }
    // One in kSearchesPerTiming at random (xorshift): a fixed rhythm would meet the same
    // kind of search each time where the work alternates kinds, a cheap one and a dear one.
    pick_ ^= pick_ << 13;
    pick_ ^= pick_ >> 7;
    pick_ ^= pick_ << 17;
    return pick_ % kSearchesPerTiming == 0;
}

void SearchBudget::look_at_share() {
    const auto wall = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds processor = thread_processor_time();
    if (looked_wall_ != std::chrono::steady_clock::time_point{}) {
        const auto passed = std::chrono::duration_cast<std::chrono::nanoseconds>(wall - looked_wall_);
        const auto used = processor - looked_processor_;
        // Never below a hundredth: a thread starved that long still counts its searches.
        share_ = passed.count() > 0
                     ? std::clamp(static_cast<double>(used.count()) / static_cast<double>(passed.count()), 0.01, 1.0)
                     : 1.0;
    }
    looked_wall_ = wall;
    looked_processor_ = processor;
    spent_ += std::chrono::nanoseconds(static_cast<std::int64_t>(static_cast<double>(unweighed_.count()) * share_));
    unweighed_ = std::chrono::nanoseconds{0};
    if (spent_ > limit_) exhausted_ = true;
}

void SearchBudget::spend(std::chrono::nanoseconds time) {
    unweighed_ += time;
    if (unweighed_ >= kWeighAfter) look_at_share();
}

RegexPtr compile_static(std::string_view pattern) {
    auto re = compile(pattern);
    if (re) return std::move(re).value();
    std::fprintf(stderr, "korvelin: built-in pattern %.*s does not compile: %s\n", static_cast<int>(pattern.size()),
                 pattern.data(), re.error().c_str());
    return std::move(compile("(*FAIL)")).value();
}

std::size_t group_count(const Regex& re) { return re.groups; }

bool can_match_empty(const Regex& re) {
    std::uint32_t shortest = 0;
    // A pattern the engine cannot tell of counts as one that can.
    if (re.code == nullptr || pcre2_pattern_info(re.code, PCRE2_INFO_MINLENGTH, &shortest) != 0) return true;
    return shortest == 0;
}

std::optional<RegexMatch> find(const Regex& re, std::string_view subject, std::size_t from) {
    if (from > subject.size() || !at_char_start(subject, from)) return std::nullopt;
    if (!unicode::is_valid_utf8(subject)) return std::nullopt;
    return search(re, subject, from, 0);
}

std::optional<CheckedText> checked(std::string_view subject) {
    if (!unicode::is_valid_utf8(subject)) return std::nullopt;
    return CheckedText{subject};
}

bool is_match(const Regex& re, std::string_view subject) {
    const std::optional<CheckedText> valid = checked(subject);
    return valid && is_match(re, *valid);
}

bool is_match(const Regex& re, CheckedText subject) {
    pcre2_match_data* data = nullptr;
    if (run(re, subject.text(), 0, 0, data) < 0) return false;
    // Same refusal as find: a \K that puts the start after the end is no match.
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    return ov[0] <= ov[1];
}

std::vector<RegexMatch> find_all(const Regex& re, std::string_view subject) {
    std::vector<RegexMatch> out;
    each_match(re, subject, [&](RegexMatch m) { out.push_back(std::move(m)); });
    return out;
}

bool is_nonempty_match(const Regex& re, CheckedText subject) {
    pcre2_match_data* data = nullptr;
    if (run(re, subject.text(), 0, PCRE2_NOTEMPTY, data) < 0) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    return ov[0] < ov[1];
}

bool is_nonempty_match(const Regex& re, std::string_view subject) {
    const std::optional<CheckedText> valid = checked(subject);
    return valid && is_nonempty_match(re, *valid);
}

std::optional<std::string> replace_nonempty(const Regex& re, std::string_view subject, std::string_view literal,
                                            std::size_t max_bytes) {
    const std::optional<CheckedText> valid = checked(subject);
    if (!valid) return std::string(subject);
    std::string out;
    std::size_t copied = 0;
    bool within = true;
    each_nonempty_match(re, *valid, [&](const RegexMatch& m) {
        // The text built so far only grows: once it passes the bound, so would the whole.
        if (out.size() + (m.start() - copied) + literal.size() > max_bytes) return within = false;
        out.append(subject.substr(copied, m.start() - copied));
        out.append(literal);
        copied = m.end();
        return true;
    });
    if (!within || out.size() + (subject.size() - copied) > max_bytes) return std::nullopt;
    out.append(subject.substr(copied));
    return out;
}

std::string replace_all(const Regex& re, std::string_view subject, std::string_view literal) {
    std::string out;
    std::size_t copied = 0;
    each_match(re, subject, [&](const RegexMatch& m) {
        out.append(subject.substr(copied, m.start() - copied));
        out.append(literal);
        copied = m.end();
    });
    out.append(subject.substr(copied));
    return out;
}

}  // namespace regex
}  // namespace korvelin
