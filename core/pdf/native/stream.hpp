#pragma once
// A stream's data through its filters, never more than a bound: a few kilobytes of a
// compressed stream can stand for gigabytes.
#include <cstddef>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/native/budget.hpp"

namespace korvelin::pdf::native {

enum class Decoding {
    done,
    failed,     // a filter failed or is not supported
    too_large,  // the data would pass the bound
};

// Appends the decoded data to `out`, which may hold at most `limit` bytes in all. On
// failure `out` holds what was decoded before it.
Decoding append_decoded(QPDFObjectHandle stream, std::string& out, std::size_t limit = kMaxDecodedStream);

// The data as stored in the file.
std::string stored_data(QPDFObjectHandle stream);

}  // namespace korvelin::pdf::native
