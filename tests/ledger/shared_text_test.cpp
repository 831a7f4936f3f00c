#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ledger/shared_text.hpp"

namespace korvelin {
namespace {

using ledger::SharedText;

TEST(SharedText, LastingTextsAreOneCopyThatOutlivesEveryHandle) {
    const std::string word = "ПЯТЕРОЧКА 1234 МОСКВА";
    std::optional<SharedText> first = SharedText::lasting(word);
    const SharedText second = SharedText::lasting(std::string(word));
    EXPECT_EQ(first->view().data(), second.view().data());
    EXPECT_EQ(second, word);
    SharedText copy = *first;
    first.reset();
    EXPECT_EQ(copy, word);
    EXPECT_NE(SharedText::lasting("другое").view().data(), second.view().data());
    EXPECT_TRUE(SharedText::lasting("").empty());

    // A lasting handle assigned over a counted one and back again.
    SharedText counted("счётный");
    SharedText held = counted;
    held = copy;
    EXPECT_EQ(held, word);
    held = counted;
    counted = SharedText();
    EXPECT_EQ(held, "счётный");
}

// Texts of several bundles, held after their bundler is gone and dropped in another
// order than they were made; one text larger than a bundle takes a block of its own.
TEST(SharedText, BundledTextsLiveUntilTheirLastHandle) {
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) texts.push_back("fp-" + std::to_string(i) + std::string(60, 'a' + i % 26));
    texts.push_back(std::string(100 * 1024, 'x'));
    texts.push_back("");

    std::vector<SharedText> handles;
    {
        SharedText::Bundler bundler;
        for (const auto& text : texts) handles.push_back(bundler.add(text));
    }
    EXPECT_TRUE(handles.back().empty());
    std::vector<SharedText> copies(handles.begin(), handles.end());
    for (std::size_t i = 0; i < handles.size(); i += 2) handles[i] = SharedText();
    for (std::size_t i = 0; i < copies.size(); ++i)
        if (i % 3 == 0) copies[i] = SharedText("заменён");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i % 3 != 0) {
            EXPECT_EQ(copies[i], texts[i]) << i;
        }
        if (i % 2 != 0) {
            EXPECT_EQ(handles[i], texts[i]) << i;
        }
    }
    copies.clear();
    for (std::size_t i = 1; i < texts.size(); i += 2) EXPECT_EQ(handles[i], texts[i]) << i;
}

// A book's worth of one-row texts spans several slabs of bundles: texts dropped slab by
// slab, from the last made to the first, leave the others readable until their own
// last handle goes.
TEST(SharedText, BundledTextsOverSeveralSlabs) {
    constexpr int kTexts = 60000;  // about 5 MiB of blocks: three slabs
    auto text_of = [](int i) { return std::to_string(i) + ":" + std::string(64, 'a' + i % 26); };
    std::vector<SharedText> handles;
    {
        SharedText::Bundler bundler;
        for (int i = 0; i < kTexts; ++i) handles.push_back(bundler.add(text_of(i)));
    }
    const std::vector<SharedText> firsts(handles.begin(), handles.begin() + 10);
    for (int end = kTexts; end > 0; end -= kTexts / 6) {
        const int begin = std::max(0, end - kTexts / 6);
        for (int i = begin; i < end; ++i) handles[i] = SharedText();
        for (int i = 0; i < begin; i += 97) ASSERT_EQ(handles[i], text_of(i)) << i;
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(firsts[i], text_of(i));
}

// Command threads copy and drop one book's texts at once: the shared count of a bundle
// must come out right, so the last of them is still readable after the others are gone.
TEST(SharedText, CountsHoldUnderThreadsCopyingAtOnce) {
    std::vector<SharedText> book;
    {
        SharedText::Bundler bundler;
        for (int i = 0; i < 500; ++i) book.push_back(bundler.add("строка " + std::to_string(i)));
    }
    book.push_back(SharedText::lasting("общий"));
    book.push_back(SharedText("свой"));
    auto keeper = std::make_unique<std::vector<SharedText>>(book);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&book] {
            for (int round = 0; round < 200; ++round) {
                std::vector<SharedText> copy(book.begin(), book.end());
                copy.clear();
            }
        });
    for (auto& thread : threads) thread.join();
    book.clear();
    for (int i = 0; i < 500; ++i) EXPECT_EQ((*keeper)[i], "строка " + std::to_string(i));
    EXPECT_EQ((*keeper)[500], "общий");
    EXPECT_EQ((*keeper)[501], "свой");
}

}  // namespace
}  // namespace korvelin
