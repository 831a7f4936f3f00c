#pragma once
// The text encodings bank files come in, as tables of our own: the reading child maps
// no code once it is boxed, so no converter library is loaded there. Every decoder turns
// the file's bytes into UTF-8 and refuses what is not text of its encoding.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin::bankfiles {

enum class Encoding { utf8, utf16, windows1251, cp866, koi8r, windows1252 };

// "utf-8", "utf-16", "windows-1251", "cp866", "koi8-r", "windows-1252": the names profiles
// and answers carry.
std::string_view encoding_name(Encoding encoding);
std::optional<Encoding> encoding_named(std::string_view name);

// A byte-order mark at the start of the bytes: UTF-8's, or UTF-16's in either order.
struct ByteOrderMark {
    Encoding encoding = Encoding::utf8;
    std::size_t size = 0;
    bool big_endian = false;
};
std::optional<ByteOrderMark> byte_order_mark(std::string_view bytes);

// The bytes as UTF-8 text, a byte-order mark at the start left out (UTF-16 without one
// is read little-endian). Refused, in words naming the byte's place: a sequence the
// encoding does not have, a NUL, or a byte-order mark inside the text.
Result<std::string> decode(std::string_view bytes, Encoding encoding);

// The text decode gives, without a copy of bytes that already are it (UTF-8): a view of
// `bytes`, else of `decoded`, which then holds the text.
Result<std::string_view> decoded_view(std::string_view bytes, Encoding encoding, std::string& decoded);

// How well the bytes read as text in a single-byte table (windows-1251, cp866, KOI8-R,
// windows-1252): each Russian letter of either case weighs by how often Russian text
// uses it, and each word that mixes Latin and Cyrillic letters, or has a capital after a
// lower-case letter, takes a penalty larger than any letter's weight. Higher is better;
// 0 for a table that is no single-byte one.
std::int64_t reading_score(std::string_view bytes, Encoding encoding);

// The encoding the bytes are most likely in: a byte-order mark's; then the 1C exchange
// file's own «Кодировка=Windows» or «Кодировка=DOS»; then UTF-8 when they are strictly
// that; else the Russian single-byte table (windows-1251, cp866, KOI8-R) that reads them
// best (reading_score), a tie going to windows-1251. None when even that table reads most
// of the bytes above ASCII as no Russian letters (the bytes are no Russian text in any
// table).
std::optional<Encoding> detect(std::string_view bytes);

}  // namespace korvelin::bankfiles
