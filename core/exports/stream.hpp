#pragma once
// What both forms of the books share on their way to a file: the text gathered into
// pieces before the writer takes them, the progress told as rows go out, and amounts
// written straight into the text.
#include <cstdint>
#include <functional>
#include <string>

#include "base/day.hpp"
#include "base/decimal.hpp"
#include "base/file_write.hpp"
#include "base/result.hpp"

namespace korvelin::exports {

// Told every few thousand operations: how many are written and how many there are.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// How often, in operations, the progress is told.
inline constexpr std::uint64_t kProgressStep = 4096;

// Text handed to the sink a piece of about `kPiece` bytes at a time: a file of a million
// rows goes out in a few hundred writes and is never held whole.
class Pieces {
public:
    static constexpr std::size_t kPiece = 256 * 1024;

    explicit Pieces(const files::StreamSink& sink);
    // The text to append to; hand it on with `maybe_flush` after each row.
    std::string& text() { return text_; }
    Status maybe_flush() { return text_.size() >= kPiece ? flush() : Status{}; }
    Status flush();

private:
    const files::StreamSink& sink_;
    std::string text_;
};

// The amount with two decimals after `point` and "-" for minus, as the books print it:
// "-1234.56" or "-1234,56".
void append_amount(std::string& out, const Decimal& amount, char point);
// The same for a count of kopecks.
void append_kopecks(std::string& out, __int128 kopecks, char point);

// "2024-05-02".
void append_iso_day(std::string& out, Day day);
// "02.05.2024".
void append_dotted_day(std::string& out, Day day);

}  // namespace korvelin::exports
