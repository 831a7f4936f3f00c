#pragma once
// Statement PDFs are outside input: the work of one extraction is bounded, so that a
// small hostile file cannot take unbounded time or memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace korvelin::pdf::native {

// Most the reader decodes of one stream (a page's joined content counts as one).
inline constexpr std::size_t kMaxDecodedStream = std::size_t{256} << 20;

// Work of one page: content tokens read, plus the weights below for drawing a form, building
// a font and decoding data. An ordinary statement page needs a few tens of thousands.
inline constexpr std::size_t kPageOperations = 1'000'000;
inline constexpr std::size_t kDocumentOperations = 20'000'000;
inline constexpr std::size_t kFormDrawWeight = 256;
inline constexpr std::size_t kFontBuildWeight = 64;
inline constexpr std::size_t kDecodedBytesPerOperation = 64;

// Glyphs shown on one page and in the whole document.
inline constexpr std::size_t kPageGlyphs = 500'000;
inline constexpr std::size_t kDocumentGlyphs = 10'000'000;

// Elements of the arrays and dictionaries the text layer reads, each object counted once
// for the document: the reader keeps every object it has read, some hundreds of bytes
// for each element, so this keeps it well under a gibibyte. A statement of a thousand
// pages, each with fonts of its own, reads some hundreds of thousands.
inline constexpr std::size_t kDocumentElements = 2'000'000;

// Lines of one page before they are ordered (the ordering is quadratic).
inline constexpr std::size_t kPageLines = 10'000;

// Thrown inside the text layer when a bound is passed; the page walk turns it into
// the extraction's error and nothing of the document is returned.
struct BudgetExceeded {
    std::string reason;
};

struct Budget {
    std::size_t page_operations = 0;
    std::size_t page_glyphs = 0;
    std::size_t document_operations = 0;
    std::size_t document_glyphs = 0;
    std::size_t document_elements = 0;
    // The objects whose elements are counted, by their whole number and generation.
    std::unordered_set<std::uint64_t> counted_objects;
};

void start_page(Budget& budget);
// Words the refusal of an operation count past its bound; called only then.
[[noreturn]] void operations_exceeded(const Budget& budget);
// Every content token is spent here: the count stays inline, the refusal does not.
inline void spend_operations(Budget& budget, std::size_t count) {
    budget.page_operations += count;
    budget.document_operations += count;
    if (budget.page_operations > kPageOperations || budget.document_operations > kDocumentOperations) [[unlikely]]
        operations_exceeded(budget);
}
void spend_decoded_bytes(Budget& budget, std::size_t bytes);
// The most decoded bytes spend_decoded_bytes would take now without passing a bound.
std::size_t decoded_bytes_affordable(const Budget& budget);
void spend_glyphs(Budget& budget, std::size_t count);
void spend_elements(Budget& budget, std::size_t count);

// The reason given when one stream decodes to more than kMaxDecodedStream.
std::string stream_too_large_reason();

}  // namespace korvelin::pdf::native
