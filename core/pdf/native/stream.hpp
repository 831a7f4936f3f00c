#pragma once
// A stream's data through its filters, never more than a bound: a few kilobytes of a
// compressed stream can stand for gigabytes.
#include <cstddef>
#include <optional>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/native/budget.hpp"

namespace korvelin::pdf::native {

enum class Decoding {
    done,
    failed,     // a filter failed or is not supported
    too_large,  // the data would pass the bound
};

// Decodes without keeping the data, so that a stream standing for gigabytes costs no
// memory: `size` is what it decodes to, or what was decoded before a failure, or the
// limit when it would pass it.
Decoding measure_decoded(QPDFObjectHandle stream, std::size_t& size, std::size_t limit = kMaxDecodedStream);

// Appends the decoded data to `out`, which may hold at most `limit` bytes in all. On
// failure `out` holds what was decoded before it.
Decoding append_decoded(QPDFObjectHandle stream, std::string& out, std::size_t limit = kMaxDecodedStream);

// The decoded data, its size spent from the budget; no more of it is kept than the
// budget could take. None when it cannot be decoded (what was decoded is spent all the
// same). `limit` bounds this stream. Throws BudgetExceeded past the limit or the budget.
std::optional<std::string> decode_spending(QPDFObjectHandle stream, Budget& budget,
                                           std::size_t limit = kMaxDecodedStream);

// The data as stored in the file.
std::string stored_data(QPDFObjectHandle stream);

}  // namespace korvelin::pdf::native
