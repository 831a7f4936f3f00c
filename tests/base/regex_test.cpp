#include "base/regex.hpp"
#include "base/regex_refusal.hpp"

#include <gtest/gtest.h>

#include "support/timing.hpp"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace korvelin {
namespace {

RegexPtr re(std::string_view pattern) {
    auto r = regex::compile(pattern);
    EXPECT_TRUE(r.ok()) << pattern << ": " << r.error();
    return r.ok() ? *r : regex::compile_static("(*FAIL)");
}

std::optional<std::string> found(const Regex& r, std::string_view subject, std::size_t group = 0) {
    auto m = regex::find(r, subject);
    if (!m) return std::nullopt;
    auto g = m->group(subject, group);
    if (!g) return std::nullopt;
    return std::string(*g);
}

TEST(Regex, CaseInsensitiveFlagFoldsCyrillic) {
    auto r = re("(?i)ооо ромашка");
    EXPECT_EQ(found(*r, "Оплата: ООО РОМАШКА, г. Москва"), "ООО РОМАШКА");
    EXPECT_EQ(found(*r, "ооо ромашка"), "ооо ромашка");
    EXPECT_FALSE(regex::is_match(*re("ооо ромашка"), "ООО РОМАШКА"));
    EXPECT_TRUE(regex::is_match(*re("(?i)ёлка"), "ЁЛКА"));
}

TEST(Regex, WordBoundaryKnowsCyrillicLetters) {
    auto r = re(R"(\bМАГНИТ\b)");
    EXPECT_TRUE(regex::is_match(*r, "МАГНИТ"));
    EXPECT_TRUE(regex::is_match(*r, "ПОКУПКА МАГНИТ МОСКВА"));
    EXPECT_TRUE(regex::is_match(*r, "ММ-МАГНИТ,"));
    EXPECT_FALSE(regex::is_match(*r, "СУПЕРМАГНИТА"));
    EXPECT_FALSE(regex::is_match(*r, "МАГНИТА"));
    EXPECT_TRUE(regex::is_match(*re(R"(^\w+\s\d+$)"), "Пятёрочка\u00A0١٢"));
}

TEST(Regex, LookAroundWorks) {
    EXPECT_EQ(found(*re(R"((?<=ИНН )\d{10})"), "ООО Ромашка ИНН 7707083893 КПП 773601001"), "7707083893");
    EXPECT_EQ(found(*re(R"((?<!\d)\d{4}(?!\d))"), "12345 карта 1234, ещё 99999"), "1234");
    EXPECT_FALSE(regex::is_match(*re(R"((?<!\d)\d{4}(?!\d))"), "123456789"));
}

TEST(Regex, CapturesReportUnsetGroups) {
    auto r = re(R"((\d+)(?:-(\d+))?(x)?)");
    EXPECT_EQ(regex::group_count(*r), 3u);
    const std::string subject = "тел 123-45 и 678";
    auto all = regex::find_all(*r, subject);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].group(subject, 1), "123");
    EXPECT_EQ(all[0].group(subject, 2), "45");
    EXPECT_EQ(all[0].group(subject, 3), std::nullopt);
    EXPECT_EQ(all[1].group(subject, 1), "678");
    EXPECT_EQ(all[1].group(subject, 2), std::nullopt);
    EXPECT_EQ(all[1].group(subject, 9), std::nullopt);
}

TEST(Regex, ReplaceAllInsertsTheTextLiterally) {
    auto r = re(R"((\d+))");
    EXPECT_EQ(regex::replace_all(*r, "а 12 б 345", "$1"), "а $1 б $1");
    EXPECT_EQ(regex::replace_all(*r, "а 12", "${1}\\0$$"), "а ${1}\\0$$");
    EXPECT_EQ(regex::replace_all(*r, "без цифр", "#"), "без цифр");
    EXPECT_EQ(regex::replace_all(*re(R"(\d{4} \d{4})"), "карта 1111 2222 и 3333 4444.", "<карта>"),
              "карта <карта> и <карта>.");
}

TEST(Regex, FindAllStepsOverEmptyMatchesByWholeCharacters) {
    const std::string subject = "аxб";  // а = 2 bytes, x = 1, б = 2
    auto all = regex::find_all(*re("x*"), subject);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].start(), 0u);
    EXPECT_EQ(all[0].end(), 0u);
    EXPECT_EQ(all[1].start(), 2u);
    EXPECT_EQ(all[1].end(), 3u);
    EXPECT_EQ(all[2].start(), 3u);
    EXPECT_EQ(all[3].start(), 5u);
    EXPECT_EQ(regex::replace_all(*re("x*"), subject, "-"), "-а--б-");
    EXPECT_EQ(regex::find_all(*re(""), "аб").size(), 3u);
    EXPECT_EQ(regex::replace_all(*re(""), "аб", "|"), "|а|б|");
}

TEST(Regex, FindStartsOnlyAtCharacterBoundaries) {
    auto r = re("б");
    const std::string subject = "абаб";
    auto m = regex::find(*r, subject, 4);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->start(), 6u);
    EXPECT_FALSE(regex::find(*r, subject, 1));  // inside "а"
    EXPECT_FALSE(regex::find(*r, subject, 3));  // inside "б"
    EXPECT_FALSE(regex::find(*r, subject, 99));
}

TEST(Regex, DollarMeansOnlyTheVeryEnd) {
    EXPECT_FALSE(regex::is_match(*re("abc$"), "abc\n"));
    EXPECT_TRUE(regex::is_match(*re("abc$"), "xabc"));
}

// Unbounded, each of these searches would backtrack some 2^64 times and never end on any
// machine: that they all end, as no match, is the match limit at work, however fast the
// machine is. The same pattern still matches where it should.
TEST(Regex, CatastrophicBacktrackingGivesUp) {
    auto r = re("(a+)+$");
    const std::string subject = std::string(64, 'a') + "!";
    int matches = 0;
    for (int i = 0; i < 1'000; ++i)
        if (regex::is_match(*r, subject)) ++matches;
    EXPECT_EQ(matches, 0);
    EXPECT_TRUE(regex::is_match(*r, std::string(64, 'a')));
}

// A budget counts the searches of the patterns compiled under it, not of those compiled
// before; once its processor time is spent every later search of the thread is no match
// at once, until the budget ends; a budget nested in another counts alone and gives the
// outer one back.
TEST(Regex, ASpentSearchBudgetFailsEveryLaterSearchOfItsThread) {
    auto slow_before = re("(a+)+$");
    auto plain = re("a");
    const std::string subject = std::string(24, 'a') + "!";
    regex::SearchBudget outer(std::chrono::hours(1));
    {
        regex::SearchBudget budget(std::chrono::milliseconds(1));
        for (int i = 0; i < 50; ++i) regex::is_match(*slow_before, subject);
        EXPECT_FALSE(budget.exhausted()) << "a pattern compiled before the budget counted against it";

        auto slow = re("(a+)+$");
        int searches = 0;
        while (!budget.exhausted() && searches < 1'000'000) {
            regex::is_match(*slow, subject);
            ++searches;
        }
        ASSERT_TRUE(budget.exhausted()) << searches;
        EXPECT_FALSE(regex::is_match(*plain, "a"));
        EXPECT_TRUE(regex::find_all(*plain, "aaa").empty());
        // Another thread has no budget.
        bool elsewhere = false;
        std::thread([&] { elsewhere = regex::is_match(*plain, "a"); }).join();
        EXPECT_TRUE(elsewhere);
    }
    EXPECT_TRUE(regex::is_match(*plain, "a"));
    EXPECT_FALSE(outer.exhausted());
}

// What a budget counts is the searches' own time, not the reading of the thread's clock
// around the few it times: a short pattern searched many times over short texts spends
// about what the same loop costs without a budget. Reading that clock costs more than
// such a search (a system call, dearer still in a virtual machine or a checking build),
// and counted eight times over it refused ordinary patterns over a large book.
TEST(Regex, ABudgetCountsTheSearchesNotTheClockReadAroundThem) {
    const std::vector<std::string> subjects = {"Магазин у дома", "Перевод на карту", "ООО Ромашка", "кафе"};
    constexpr int kSearches = 1'000'000;
    const auto loop = [&](const Regex& pattern) {
        int found = 0;
        for (int i = 0; i < kSearches; ++i) found += regex::is_match(pattern, subjects[i % subjects.size()]) ? 1 : 0;
        return found;
    };
    auto unbudgeted = re("магазин|кафе");
    const auto start = testing::thread_cpu_time();
    const int expected = loop(*unbudgeted);
    const auto whole_loop = testing::thread_cpu_time() - start;

    // Twice what the whole loop took, searches and all the rest, and room for the thread
    // being taken off the processor on a loaded machine: the searches alone fit. Counting
    // the clock's reads, the budget took more than a second here.
    regex::SearchBudget budget(2 * whole_loop + std::chrono::milliseconds(250));
    auto budgeted = re("магазин|кафе");
    EXPECT_EQ(loop(*budgeted), expected);
    EXPECT_FALSE(budget.exhausted()) << "the loop took " << whole_loop.count() / 1000 << " µs without a budget";
}

TEST(Regex, ALengthBoundRefusesALongerPatternBeforeCompilingIt) {
    EXPECT_TRUE(regex::compile(std::string(100, 'a'), 100));
    const Result<RegexPtr> longer = regex::compile(std::string(101, 'a'), 100);
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error(), "шаблон слишком длинный");
}

TEST(Regex, LazyScanOverALongTextStillMatches) {
    // A budget fixed per search would make a lazy scan over a whole page silently fail.
    auto r = re("Итого.*?(\\d+) руб");
    for (std::size_t n : {100u, 20'000u, 300'000u}) {
        const std::string subject = "Итого " + std::string(n, 'x') + " 15 руб";
        auto m = regex::find(*r, subject);
        ASSERT_TRUE(m) << n;
        EXPECT_EQ(*m->group(subject, 1), "15");
    }
}

TEST(Regex, SubjectBeyondTheMemoryCapIsNoMatchNotACrash) {
    std::string subject;
    for (int i = 0; i < 1'000'000; ++i) subject += "ab";
    EXPECT_FALSE(regex::is_match(*re("^(a|b)*$"), subject));
    EXPECT_FALSE(regex::is_match(*re("^(?:(a)|b)*+c"), subject));
    // An ordinary pattern on the same subject still works.
    EXPECT_EQ(regex::find_all(*re("ba"), subject).size(), 999'999u);
}

// A refusal says why in Russian and where, in the characters the user typed (a Cyrillic
// letter is one, however many bytes), never in bytes of an expression of the program's.
TEST(Regex, ARefusalSaysWhyAndWhereInTheCharactersTyped) {
    struct Case {
        const char* pattern;
        regex::TypedPlace typed;
        const char* refusal;
    };
    const regex::TypedPlace after_prefix{.added = 4, .typed_before = 3};  // "(?i)" made of "re:"
    const Case cases[] = {
        {"(кафе", {}, "не закрыта скобка в конце шаблона"},
        {"кафе)", {}, "лишняя закрывающая скобка на 5-м знаке"},
        {"*кафе", {}, "нечего повторять на 1-м знаке"},
        {"ка\\yфе", {}, "неизвестный знак после «\\» на 4-м знаке"},
        {"кафе\\", {}, "«\\» без знака после неё в конце шаблона"},
        {"[я-а]", {}, "в диапазоне первый знак больше второго на 4-м знаке"},
        {"[[:буква:]]", {}, "неизвестный класс [:…:] на 4-м знаке"},
        {"[абв", {}, "не закрыта квадратная скобка в конце шаблона"},
        {"кафе{3,1}", {}, "в {} первое число больше второго на 9-м знаке"},
        {"\\C", {}, "«\\C» не поддерживается в конце шаблона"},
        // A code with no reason of its own: an unknown verb.
        {"(*ОЙ)", {}, "шаблон не разобран на 3-м знаке"},
        // Past the program's "(?i)", counted in "re:" and what follows it.
        {"(?i)(кафе", after_prefix, "не закрыта скобка в конце шаблона"},
        {"(?i)*кафе", after_prefix, "нечего повторять на 4-м знаке"},
        {"(?i)кафе)", after_prefix, "лишняя закрывающая скобка на 8-м знаке"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto compiled = regex::compile_typed(c.pattern, c.typed);
        ASSERT_FALSE(compiled);
        EXPECT_EQ(compiled.error(), c.refusal);
    }
}

TEST(Regex, BrokenBuiltInPatternNeverMatches) {
    auto r = regex::compile_static("([");
    ASSERT_TRUE(r);
    EXPECT_FALSE(regex::is_match(*r, ""));
    EXPECT_FALSE(regex::is_match(*r, "(["));
}

TEST(Regex, InvalidUtf8SubjectNeverMatches) {
    const std::string bad = std::string("abc") + "\xff" + "abc";
    auto r = re("abc");
    EXPECT_FALSE(regex::is_match(*r, bad));
    EXPECT_TRUE(regex::find_all(*r, bad).empty());
    EXPECT_EQ(regex::replace_all(*r, bad, "x"), bad);
    EXPECT_FALSE(regex::is_match(*re(".*"), "\xc3"));          // truncated sequence
    EXPECT_FALSE(regex::is_match(*re(".*"), "\xed\xa0\x80"));  // surrogate
    // Checked once, then searched by many patterns.
    EXPECT_FALSE(regex::checked(bad));
    EXPECT_FALSE(regex::checked("\xc3"));
    const auto good = regex::checked("xabcx");
    ASSERT_TRUE(good);
    EXPECT_TRUE(regex::is_match(*r, *good));
    EXPECT_FALSE(regex::is_match(*re("abd"), *good));
}

// Many threads search with one compiled pattern; each gets its own results.
TEST(RegexThreads, SharedPatternFromEightThreads) {
    const RegexPtr shared = re(R"((?i)(?<![\dA-Z])(\d{4})\s?ромашка(?:-(\d+))?)");
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2'000; ++i) {
                const std::string digits = std::to_string(1000 + (t * 2'000 + i) % 9000);
                const std::string subject = "оплата " + digits + " РОМАШКА-" + std::to_string(i) + " и 1234ромашка";
                auto all = regex::find_all(*shared, subject);
                if (all.size() != 2 || all[0].group(subject, 1) != digits ||
                    all[0].group(subject, 2) != std::to_string(i) || all[1].group(subject, 2).has_value())
                    ++wrong[t];
                if (regex::replace_all(*shared, subject, "<$1>").find("РОМАШКА") != std::string::npos) ++wrong[t];
                if (regex::is_match(*shared, std::string(40, 'a') + "!")) ++wrong[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace korvelin
