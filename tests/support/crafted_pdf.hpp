#pragma once
// Small PDFs crafted to make a PDF reader take gigabytes and minutes: a few kilobytes of
// compressed streams that the reader itself expands (object streams, the cross-reference
// stream, the page tree) before the text layer can count a thing. Written byte by byte,
// with the streams deflated.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::testing {

enum class Crafted {
    // The page's font sits in an object stream beside an array of ten million integers
    // that nothing refers to.
    unreferenced_array,
    // The page tree's one /Kids lists the same page a million times.
    repeated_page,
    // The cross-reference stream has twenty million entries.
    oversized_xref,
    // The font's /Widths is one indirect array of ten million numbers.
    oversized_widths,
};

struct CraftedFile {
    Crafted kind;
    std::string name;  // a file name for it, "….pdf"
};

// Every kind, with its name.
std::vector<CraftedFile> crafted_files();

// The file's bytes.
std::string crafted_pdf(Crafted kind);

// A well-formed file of `pages` pages sharing one content stream that shows
// `lines_per_page` lines of one glyph each: far more lines than a statement has, from a
// few kilobytes.
std::string many_lines_pdf(std::size_t pages, std::size_t lines_per_page);

// The same lines, each glyph standing for `letters` letters «Ж» (two bytes each) through
// its font's map to Unicode: a few kilobytes whose text runs to gigabytes.
std::string long_lines_pdf(std::size_t pages, std::size_t lines_per_page, std::size_t letters = 1'000);

// `pages` pages, each drawing `draws` times one form whose content is a hex string with a
// fault at its second byte, followed by `filler` bytes of white space and its ">": a
// form of some kilobytes, read at once by a reader that stops at the fault.
std::string hex_form_pdf(std::size_t pages, std::size_t draws, std::size_t filler);

// One page showing `words` words, each one glyph "a" two points from the next, in rows:
// far more words than a statement's page holds, from a few kilobytes.
std::string many_words_pdf(std::size_t words);

// One page, as tall as it needs, holding a header ("Date" at x 40, "Text" at 200, "Sum"
// at 440) and an operation's row (a day and an amount in a font of 8 points) whose
// description runs on below it, at x 200, over `lines` lines of one glyph "a" in a font of
// one point, each line 0.7 points below the one before.
std::string long_continuation_pdf(std::size_t lines);

// One page with `page_entries` among its entries (a /CropBox, a /Rotate) showing the word
// "ab" at x 100, baseline 700 of its user space, in a font of 10 points whose glyphs are
// 500 thousandths wide.
std::string placed_word_pdf(std::string_view page_entries);

}  // namespace korvelin::testing
