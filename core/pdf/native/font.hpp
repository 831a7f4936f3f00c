#pragma once
// Fonts of the text layer: code lengths, widths, the map from codes to text and the
// metrics that give a glyph its height, built from a PDF font dictionary.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/native/budget.hpp"
#include "pdf/native/cmap.hpp"
#include "pdf/native/code_map.hpp"

class QPDFObjectHandle;

namespace korvelin::pdf::native::font {

// Built once, then only read.
struct Font {
    std::vector<std::size_t> code_lengths;  // ascending
    CodeMap<double> widths;                 // thousandths of a text-space unit
    CodeMap<cmap::MappedText> to_unicode;
    double default_width = 0;
    double ascent = 800;    // thousandths
    double descent = -200;  // thousandths, negative downwards
    // Array elements and map data read to build it: its share of the page's work bound.
    std::size_t build_work = 0;
};

// One decoded code of a shown string.
struct Glyph {
    std::string text;  // UTF-8, may be empty
    std::size_t code_length = 1;
    double width = 0;  // thousandths
    std::uint32_t code = 0;
};

// A glyph whose text is not copied: it points into the font, into a fixed table, or
// into the caller's scratch text when it had to be made.
struct GlyphView {
    std::string_view text;
    std::size_t code_length = 1;
    double width = 0;
    std::uint32_t code = 0;
};

// A missing or malformed entry leaves the defaults in place. Throws BudgetExceeded past
// the document's bound of elements, and std::bad_alloc when memory runs out.
Font load_font(const QPDFObjectHandle& font_dict, Budget& budget);
// A font read alone: only its own elements count against the bound.
Font load_font(const QPDFObjectHandle& font_dict);

std::vector<Glyph> decode_glyphs(const Font& font, std::string_view bytes);

// The glyph whose code starts at `p` (below the size of `bytes`), as decode_glyphs gives
// it; its text holds until `scratch` changes.
GlyphView glyph_at(const Font& font, std::string_view bytes, std::size_t p, std::string& scratch);

// How many glyphs decode_glyphs gives for these bytes.
std::size_t glyph_count(const Font& font, std::string_view bytes);

// The text of a code in the font's map, or none.
std::optional<std::string> mapped_text(const Font& font, std::uint32_t code);
double code_width(const Font& font, std::uint32_t code);

// A glyph name of an encoding's differences (without the slash) as text, or none.
std::optional<std::string> glyph_name_text(std::string_view name);

// A dictionary's entry, references followed, as a number; none otherwise.
std::optional<double> number_entry(const QPDFObjectHandle& dict, const std::string& key, Budget& budget);

}  // namespace korvelin::pdf::native::font
