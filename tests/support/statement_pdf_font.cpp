#include "support/statement_pdf_font.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace korvelin::testing::pdf_font {
namespace {

constexpr std::uint32_t kSimpleSpace = 32;
constexpr std::uint32_t kSimpleLast = 255;
const char* const kFontName = "/KorvelinSans";

// Glyph names for characters with a common name of their own.
const std::map<char32_t, const char*>& named_glyphs() {
    static const std::map<char32_t, const char*> names = {
        {U' ', "space"},        {U'!', "exclam"},          {U'"', "quotedbl"},
        {U'#', "numbersign"},   {U'$', "dollar"},          {U'%', "percent"},
        {U'&', "ampersand"},    {U'\'', "quotesingle"},    {U'(', "parenleft"},
        {U')', "parenright"},   {U'*', "asterisk"},        {U'+', "plus"},
        {U',', "comma"},        {U'-', "hyphen"},          {U'.', "period"},
        {U'/', "slash"},        {U'0', "zero"},            {U'1', "one"},
        {U'2', "two"},          {U'3', "three"},           {U'4', "four"},
        {U'5', "five"},         {U'6', "six"},             {U'7', "seven"},
        {U'8', "eight"},        {U'9', "nine"},            {U':', "colon"},
        {U';', "semicolon"},    {U'=', "equal"},           {U'?', "question"},
        {U'@', "at"},           {U'\\', "backslash"},      {U'_', "underscore"},
        {U'«', "guillemotleft"}, {U'»', "guillemotright"}, {U'–', "endash"},
        {U'—', "emdash"},       {U'‘', "quoteleft"},       {U'’', "quoteright"},
        {U'“', "quotedblleft"}, {U'”', "quotedblright"},   {U'№', "afii61352"},
    };
    return names;
}

// Capital Cyrillic letters go by their afii numbers, everything else by uniXXXX, so
// that documents exercise both kinds of names.
std::string glyph_name(char32_t c) {
    const auto& names = named_glyphs();
    if (auto it = names.find(c); it != names.end()) return std::string("/") + it->second;
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) return std::string("/") + char(c);
    if (c == U'Ё') return "/afii10023";
    if (c >= U'А' && c <= U'Е') return ::fmt::format("/afii{}", 10017 + (c - U'А'));
    if (c >= U'Ж' && c <= U'Я') return ::fmt::format("/afii{}", 10024 + (c - U'Ж'));
    return ::fmt::format("/uni{:04X}", static_cast<std::uint32_t>(c));
}

void append_utf16_hex(std::string& out, char32_t c) {
    if (c > 0xFFFF) {
        const std::uint32_t v = c - 0x10000;
        out += ::fmt::format("{:04X}{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    } else {
        out += ::fmt::format("{:04X}", static_cast<std::uint32_t>(c));
    }
}

std::string char_label(char32_t c) { return ::fmt::format("U+{:04X}", static_cast<std::uint32_t>(c)); }

// One shown string: hex two-byte codes for the composite font, a literal string for
// the simple one (escaped the way producers write them).
std::string string_operand(const FontCodes& codes, std::u32string_view text) {
    std::string out;
    if (codes.kind == PdfFontKind::type0) {
        out += '<';
        for (char32_t c : text) out += ::fmt::format("{:04X}", codes.code_of.at(c));
        out += '>';
        return out;
    }
    out += '(';
    for (char32_t c : text) {
        const auto code = codes.code_of.at(c);
        if (code == '(' || code == ')' || code == '\\') {
            out += '\\';
            out += char(code);
        } else if (code < 32 || code >= 127) {
            out += ::fmt::format("\\{:03o}", code);
        } else {
            out += char(code);
        }
    }
    out += ')';
    return out;
}

QPDFObjectHandle make_descriptor(QPDF& pdf) {
    auto d = QPDFObjectHandle::parse(::fmt::format(
        "<< /Type /FontDescriptor /FontName {} /Flags 32 /FontBBox [-250 -250 1200 950]"
        " /ItalicAngle 0 /Ascent {} /Descent {} /CapHeight 716 /StemV 80 >>",
        kFontName, kPdfFontAscent, kPdfFontDescent));
    return pdf.makeIndirectObject(d);
}

std::string to_unicode_cmap(const FontCodes& codes) {
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    constexpr std::size_t kBlock = 100;  // the most a bfchar section may hold
    for (std::size_t i = 0; i < codes.by_code.size(); i += kBlock) {
        const std::size_t n = std::min(kBlock, codes.by_code.size() - i);
        out += ::fmt::format("{} beginbfchar\n", n);
        for (std::size_t k = i; k < i + n; ++k) {
            const auto [code, c] = codes.by_code[k];
            out += ::fmt::format("<{:04X}> <", code);
            append_utf16_hex(out, c);
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

QPDFObjectHandle make_type0(QPDF& pdf, const FontCodes& codes) {
    // Codes are dense from 1, so one W entry lists them all.
    std::string widths;
    for (const auto& [code, c] : codes.by_code) widths += ::fmt::format(" {}", glyph_width(c));
    auto cid = QPDFObjectHandle::parse(::fmt::format(
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont {} /CIDSystemInfo << /Registry (Adobe)"
        " /Ordering (Identity) /Supplement 0 >> /DW 1000 /W [1 [{} ]] /CIDToGIDMap /Identity >>",
        kFontName, widths));
    cid.replaceKey("/FontDescriptor", make_descriptor(pdf));
    auto font = QPDFObjectHandle::parse(::fmt::format(
        "<< /Type /Font /Subtype /Type0 /BaseFont {} /Encoding /Identity-H >>", kFontName));
    font.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({pdf.makeIndirectObject(cid)}));
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, to_unicode_cmap(codes)));
    return pdf.makeIndirectObject(font);
}

QPDFObjectHandle make_truetype(QPDF& pdf, const FontCodes& codes) {
    const std::uint32_t first = codes.by_code.empty() ? kSimpleSpace : codes.by_code.front().first;
    const std::uint32_t last = codes.by_code.empty() ? kSimpleSpace : codes.by_code.back().first;
    std::string widths;
    std::string differences;
    std::uint32_t expected = 0;
    auto it = codes.by_code.begin();
    for (std::uint32_t code = first; code <= last; ++code) {
        if (it != codes.by_code.end() && it->first == code) {
            widths += ::fmt::format(" {}", glyph_width(it->second));
            if (code != expected) differences += ::fmt::format(" {}", code);
            differences += ' ';
            differences += glyph_name(it->second);
            expected = code + 1;
            ++it;
        } else {
            widths += " 0";
        }
    }
    auto font = QPDFObjectHandle::parse(::fmt::format(
        "<< /Type /Font /Subtype /TrueType /BaseFont {} /FirstChar {} /LastChar {} /Widths [{} ]"
        " /Encoding << /Type /Encoding /Differences [{} ] >> >>",
        kFontName, first, last, widths, differences));
    font.replaceKey("/FontDescriptor", make_descriptor(pdf));
    return pdf.makeIndirectObject(font);
}

}  // namespace

std::optional<std::u32string> decode_utf8(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        char32_t c = 0;
        if (b < 0x80) {
            n = 1, c = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 2, c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3, c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4, c = b & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + n > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < n; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (cont & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        out += c;
        i += n;
    }
    return out;
}

std::string pdf_number(double v) {
    std::string s = ::fmt::format("{:.4f}", v);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

int glyph_width(char32_t c) {
    switch (c) {
        case U' ': case U'\u00A0': case U'.': case U',': case U':': case U';': case U'!':
        case U'/': case U'\\': case U'i': case U'j': case U'l': case U'I':
            return 278;
        case U'-': case U'(': case U')': case U'[': case U']': case U'f': case U'r': case U't':
        case U'\'': case U'\u2018': case U'\u2019':
            return 333;
        case U'm': case U'M': case U'ш': case U'щ': case U'ж': case U'ю': case U'ы':
            return 833;
        case U'W': case U'Ш': case U'Щ': case U'Ж': case U'Ю': case U'Ы': case U'%':
            return 889;
        case U'\u2014': case U'№':
            return 1000;
        case U'\u2212': case U'+': case U'=':
            return 584;
        default:
            break;
    }
    if ((c >= U'A' && c <= U'Z') || (c >= U'А' && c <= U'Я') || c == U'Ё') return 667;
    return 556;
}

Result<FontCodes> assign_codes(const StatementPdf& doc) {
    FontCodes codes;
    codes.kind = doc.font;
    const bool simple = doc.font == PdfFontKind::truetype;
    std::uint32_t next = simple ? kSimpleSpace + 1 : 1;
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        for (std::size_t t = 0; t < doc.pages[p].texts.size(); ++t) {
            const auto& placed = doc.pages[p].texts[t];
            const auto where = ::fmt::format("страница {}, текст {}: ", p + 1, t + 1);
            auto chars = decode_utf8(placed.text);
            if (!chars) return fail(where + "текст не в UTF-8");
            for (char32_t c : *chars) {
                if (codes.code_of.contains(c)) continue;
                if (placed.space_gap && c == U' ') continue;  // shown as a gap, never as a glyph
                if (simple && c > 0xFFFF)
                    return fail(where + "символ " + char_label(c) + " не помещается в простой шрифт");
                std::uint32_t code = 0;
                if (simple && c == U' ') {
                    code = kSimpleSpace;
                } else {
                    if (simple && next > kSimpleLast)
                        return fail(where + "в простом шрифте кончились коды на символе " + char_label(c));
                    code = next++;
                }
                codes.code_of.emplace(c, code);
            }
        }
    }
    for (const auto& [c, code] : codes.code_of) codes.by_code.emplace_back(code, c);
    std::sort(codes.by_code.begin(), codes.by_code.end());
    return codes;
}

std::string show_operation(const FontCodes& codes, std::u32string_view text,
                           std::optional<double> space_gap) {
    if (!space_gap) return string_operand(codes, text) + " Tj";
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != U' ') continue;
        if (i > start) items.push_back(string_operand(codes, text.substr(start, i - start)));
        if (i < text.size()) items.push_back(pdf_number(*space_gap));
        start = i + 1;
    }
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? " " : "") + items[i];
    return out + "] TJ";
}

QPDFObjectHandle make_font(QPDF& pdf, const FontCodes& codes) {
    return codes.kind == PdfFontKind::type0 ? make_type0(pdf, codes) : make_truetype(pdf, codes);
}

}  // namespace korvelin::testing::pdf_font
