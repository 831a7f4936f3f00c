// libFuzzer target: arbitrary bytes through the whole text layer, as a statement file
// from outside would go. Every input must end, within the work bounds, with lines or
// with a message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/native/extract.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using korvelin::pdf::assemble::Band;
    auto lines = korvelin::pdf::native::extract_lines_from_bytes(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.pdf", {std::nullopt, Band{300, 335}});
    (void)lines;
    return 0;
}

#if defined(__GNUC__) && !defined(__clang__)
// g++ also hooks comparisons of floating-point values; libFuzzer has no use for them.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
#endif
