#pragma once
// The page walk: a statement file turned into its text lines, page by page.
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "pdf/text_line.hpp"

namespace korvelin::pdf::native {

// A horizontal band (lo, hi) of page units: only glyph runs whose middle lies within
// it take part.
using XRange = std::pair<double, double>;

// Every page's lines, each page top to bottom and left to right within a row.
// Fails with "PDF не открывается: {path}: {reason}" or "страница {n}: {reason}".
Result<std::vector<TextLine>> extract_lines(const std::filesystem::path& path, std::optional<XRange> x_range);

}  // namespace korvelin::pdf::native
