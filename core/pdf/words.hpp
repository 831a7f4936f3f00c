#pragma once
// A page's words where they stand on the page as it is shown, and the lines they make:
// what a table's columns are marked on and cut by, whatever the bank's layout. Built
// from the same glyph runs the text lines are assembled from.
#include <cstddef>
#include <string>
#include <vector>

#include "pdf/assemble.hpp"

namespace korvelin::pdf {

// The most words one page may hold: a statement's page holds a few hundred.
inline constexpr std::size_t kMaxPageWords = 20'000;

// A page as it is shown: its crop box's size in points, its rotation applied.
struct PageBox {
    unsigned page = 0;  // from 0
    double width = 0;
    double height = 0;
};

// One word: glyphs with no blank glyph between them and no gap wider than 0.15 of their
// height. In points on the page as shown: x from its left edge, y the word's top edge
// from its top edge.
struct Word {
    unsigned page = 0;  // from 0
    double x0 = 0;
    double x1 = 0;
    double y = 0;
    double height = 0;  // of its tallest glyph box
    std::string text;   // UTF-8, no blank and no control character
};

// The words of a file's pages: every page's box, the words page by page.
struct PageWords {
    std::vector<PageBox> pages;
    std::vector<Word> words;
};

// Where a page's user space lies on the page as shown: its crop box (the media box where
// it has none) and its rotation, clockwise, in quarter turns.
struct PageView {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    int quarter_turns = 0;  // 0 to 3
};

// The page's box as shown.
PageBox shown_box(const PageView& view, unsigned page);

// The words of one page's glyph runs, in the order they were drawn, placed on the page
// as shown. Stops after kMaxPageWords + 1 words: the caller refuses a page that has more.
std::vector<Word> page_words(const std::vector<assemble::RunItem>& runs, const PageView& view, unsigned page);

// One line: words of one page whose boxes overlap vertically by more than half the
// lower one's height, however far apart.
struct WordLine {
    unsigned page = 0;
    double top = 0;      // the smallest y of its words
    double tallest = 0;  // its tallest word's height
    // Indexes into the words the lines were made of, left to right.
    std::vector<std::size_t> words;
};

// The lines of `words` (page by page, as PageWords holds them): each page's from the top,
// pages in order. The second form makes those of the words [first, last) alone.
std::vector<WordLine> word_lines(const std::vector<Word>& words);
std::vector<WordLine> word_lines(const std::vector<Word>& words, std::size_t first, std::size_t last);

// The line's words joined by one blank.
std::string line_text(const WordLine& line, const std::vector<Word>& words);

}  // namespace korvelin::pdf
