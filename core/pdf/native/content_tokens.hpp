#pragma once
// Our own reader of content-stream tokens. It gives the very tokens qpdf's tokenizer
// gives for the same bytes (kinds and values, bad tokens included), without a copy or an
// allocation for most of them: a content stream is read token by token on every page.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvelin::pdf::native {

enum class TokenKind {
    eof,
    bad,
    integer,
    real,
    string,
    name,
    boolean,
    null,
    array_open,
    array_close,
    dict_open,
    dict_close,
    brace_open,
    brace_close,
    word,
    inline_image,
};

struct ContentToken {
    TokenKind kind = TokenKind::eof;
    // As qpdf gives it: a string's bytes and a name (with its slash) decoded, every other
    // token as written. Points into the content or into the reader's own buffer, and
    // holds until the next token is read.
    std::string_view value;
};

struct ContentReader {
    std::string_view bytes;
    std::size_t pos = 0;
    std::string decoded;  // a string or name that had escapes, decoded
};

ContentToken next_token(ContentReader& reader);

// Right after the operator ID: skips the one byte after it, then reads the image data up
// to its EI as qpdf finds it (bad when there is none). Reading goes on at the EI.
ContentToken inline_image_token(ContentReader& reader);

}  // namespace korvelin::pdf::native
