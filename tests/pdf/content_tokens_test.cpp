// Our content tokenizer against qpdf's, which it replaced: on every stream of every test
// statement and seed, on a table of the syntax's corners, and on many mutations of real
// content, both give the same tokens (kind and value) up to the end or the first bad one.
#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <fmt/format.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pdf/golden_pdfs.hpp"
#include "pdf/native/content_tokens.hpp"

namespace korvelin::pdf::native {
namespace {

// A bad token's value is nobody's business: reading stops there.
std::string describe(TokenKind kind, std::string_view value) {
    if (kind == TokenKind::bad) return "bad";
    return ::fmt::format("{}:{}", static_cast<int>(kind), value);
}

// Enough for every input here; a reader that loops would show as a difference.
constexpr std::size_t kMostTokens = 200'000;

std::vector<std::string> qpdf_tokens(std::string_view bytes) {
    Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), bytes.size());
    auto input = std::make_shared<BufferInputSource>("content", &buffer);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    std::vector<std::string> out;
    while (out.size() < kMostTokens) {
        QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
        TokenKind kind = TokenKind::bad;
        switch (token.getType()) {
        case QPDFTokenizer::tt_eof: kind = TokenKind::eof; break;
        case QPDFTokenizer::tt_integer: kind = TokenKind::integer; break;
        case QPDFTokenizer::tt_real: kind = TokenKind::real; break;
        case QPDFTokenizer::tt_string: kind = TokenKind::string; break;
        case QPDFTokenizer::tt_name: kind = TokenKind::name; break;
        case QPDFTokenizer::tt_bool: kind = TokenKind::boolean; break;
        case QPDFTokenizer::tt_null: kind = TokenKind::null; break;
        case QPDFTokenizer::tt_array_open: kind = TokenKind::array_open; break;
        case QPDFTokenizer::tt_array_close: kind = TokenKind::array_close; break;
        case QPDFTokenizer::tt_dict_open: kind = TokenKind::dict_open; break;
        case QPDFTokenizer::tt_dict_close: kind = TokenKind::dict_close; break;
        case QPDFTokenizer::tt_brace_open: kind = TokenKind::brace_open; break;
        case QPDFTokenizer::tt_brace_close: kind = TokenKind::brace_close; break;
        case QPDFTokenizer::tt_word: kind = TokenKind::word; break;
        default: break;
        }
        out.push_back(describe(kind, token.getValue()));
        if (kind == TokenKind::eof || kind == TokenKind::bad) break;
        if (kind == TokenKind::word && token.getValue() == "ID") {
            char skipped = 0;
            input->read(&skipped, 1);
            tokenizer.expectInlineImage(input);
            QPDFTokenizer::Token image = tokenizer.readToken(input, "content", true);
            const bool found = image.getType() == QPDFTokenizer::tt_inline_image;
            out.push_back(describe(found ? TokenKind::inline_image : TokenKind::bad, image.getValue()));
            if (!found) break;
        }
    }
    return out;
}

std::vector<std::string> our_tokens(std::string_view bytes) {
    ContentReader reader{bytes, 0, {}};
    std::vector<std::string> out;
    while (out.size() < kMostTokens) {
        const ContentToken token = next_token(reader);
        out.push_back(describe(token.kind, token.value));
        if (token.kind == TokenKind::eof || token.kind == TokenKind::bad) break;
        if (token.kind == TokenKind::word && token.value == "ID") {
            const ContentToken image = inline_image_token(reader);
            out.push_back(describe(image.kind, image.value));
            if (image.kind == TokenKind::bad) break;
        }
    }
    return out;
}

// The first difference, or "" when the two agree.
std::string difference(std::string_view bytes) {
    const auto theirs = qpdf_tokens(bytes);
    const auto ours = our_tokens(bytes);
    for (std::size_t i = 0; i < std::max(theirs.size(), ours.size()); ++i) {
        const std::string a = i < theirs.size() ? theirs[i] : "(none)";
        const std::string b = i < ours.size() ? ours[i] : "(none)";
        if (a != b) return ::fmt::format("token {}: qpdf {:?}, ours {:?}", i, a, b);
    }
    return {};
}

// Every stream of the PDF, decoded where it can be, and as stored.
std::vector<std::string> streams_of(const std::string& bytes) {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("golden.pdf", bytes.data(), bytes.size());
    std::vector<std::string> out;
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (!object.isStream()) continue;
        try {
            auto decoded = object.getStreamData(qpdf_dl_all);
            out.emplace_back(reinterpret_cast<const char*>(decoded->getBuffer()), decoded->getSize());
        } catch (const std::exception&) {
        }
        auto raw = object.getRawStreamData();
        out.emplace_back(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
    }
    return out;
}

TEST(ContentTokens, SameAsQpdfOnEveryTestStatementAndSeed) {
    std::size_t streams = 0;
    for (const testing::NamedPdf& pdf : testing::golden_pdfs()) {
        for (const std::string& data : streams_of(pdf.bytes)) {
            ++streams;
            EXPECT_EQ(difference(data), "") << pdf.name << ", stream of " << data.size() << " bytes";
        }
    }
    EXPECT_GT(streams, 100u);
}

TEST(ContentTokens, SameAsQpdfOnTheCornersOfTheSyntax) {
    const std::vector<std::string> cases = {
        "", " \t\r\n\f\v", std::string("\0 1\0 2", 6), "% only a comment", "% comment\r(after)", "%\n%\n",
        "12 -3 +4 0.5 -.5 +.5 . - + 1. 1.2.3 12abc -- +- .a 1e5 007 -0 +0.0", "true false null truex nullnull",
        "/Name /N#41me /N#4 /N# /N#zz /N#4z /#41#42 /N#00x /N#20 / /", "/a/b/c(x)/d[/e]",
        "(plain) (a\\nb\\rc\\td\\be\\ff) (\\(\\)\\\\) (\\101\\60\\0\\777\\1a\\12b) (x\\\ny) (x\\\r\ny) (x\\\rz)",
        "(cr\rlf\r\nend) (nested (one (two)) back) (\\q\\/)", "(unterminated", "(esc at end\\", "(\\1",
        "<48656C6C6F> <48 65\n6c> <4> <> <zz> <4G> <41", "<< /K 1 >> <<>> >> > x", ">", "<", ")",
        "[1 [2 [3]] ] {x} {", "BT /F1 12 Tf (a) Tj ET", "q 1 0 0 1 0 0 cm Q", "a'b\"c", "\x80\xff\x01 \x7f",
        "BI /W 1 /H 1 ID x EI Q", "BI ID \x01\x02" "EI\x03 EI x", "BI ID data EI", "BI ID", "ID", "ID ",
        "BI ID abcEI EI", "BI ID EI", "BI ID  EI ( EI (x) Tj", "1 2 3 4 5 6 7 8 9 10 11 BI ID \xff" "EI\x7f" "EI 1",
    };
    for (const std::string& c : cases) EXPECT_EQ(difference(c), "") << ::fmt::format("{:?}", c);
}

// A hex string is refused at its first byte that is neither a digit nor white space, before
// anything is sized for it: a form drawn thousands of times a page could otherwise make
// each draw look megabytes ahead for a ">" and fill room for what it would not read.
TEST(ContentTokens, ABadHexStringIsRefusedAtItsFaultBeforeAnythingIsSized) {
    for (const std::string head : {"<x", "<4 1z", "< <"}) {
        SCOPED_TRACE(head);
        const std::string content = head + std::string(1 << 20, ' ') + ">";
        EXPECT_EQ(difference(content), "");
        ContentReader reader{content, 0, {}};
        EXPECT_EQ(next_token(reader).kind, TokenKind::bad);
        EXPECT_LT(reader.decoded.capacity(), 64u);
    }
}

// Random edits of real content with the characters the syntax cares about.
TEST(ContentTokens, SameAsQpdfOnMutatedContent) {
    std::vector<std::string> bases;
    for (const testing::NamedPdf& pdf : testing::golden_pdfs()) {
        for (std::string& data : streams_of(pdf.bytes)) {
            if (data.size() < 4000) bases.push_back(std::move(data));
        }
    }
    ASSERT_FALSE(bases.empty());
    static const char kAlphabet[] = "()<>[]{}/%#\\\r\n\t\f\v\0 +-.0123456789afAFEIDnulltrue'\"\x80";
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    std::mt19937 random(20261214);
    for (int round = 0; round < 20000; ++round) {
        std::string data = bases[random() % bases.size()];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = data.empty() ? 0 : random() % (data.size() + 1);
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0: data.insert(at, 1, c); break;
            case 1: if (at < data.size()) data.erase(at, 1); break;
            default: if (at < data.size()) data[at] = c; break;
            }
        }
        const std::string diff = difference(data);
        ASSERT_EQ(diff, "") << "round " << round << ": " << ::fmt::format("{:?}", data.substr(0, 2000));
    }
}

}  // namespace
}  // namespace korvelin::pdf::native
