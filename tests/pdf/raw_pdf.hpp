#pragma once
// PDFs written byte by byte, for what qpdf's writer would not keep as given: an object
// of any generation, an update that adds to the file, or objects too many to build as
// qpdf's objects first.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::testing {

struct RawObject {
    long number = 0;
    long generation = 0;
    std::string body;
};

// The first section is the file as first written; each later one is an update appended
// to it, with its own cross-reference table pointing back to the one before.
struct RawPdf {
    std::vector<std::vector<RawObject>> sections;

    // A stream of `data`; `entries` are more of its dictionary's.
    static std::string stream(std::string_view data, std::string_view entries = "") {
        return ::fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", entries, data.size(), data);
    }

    // Object 1 is the catalogue.
    std::string bytes() const {
        std::string out = "%PDF-1.4\n";
        long size = 1;
        for (const auto& section : sections) {
            for (const RawObject& object : section) size = std::max(size, object.number + 1);
        }
        std::size_t previous = 0;
        for (std::size_t s = 0; s < sections.size(); ++s) {
            std::vector<std::size_t> offsets;
            for (const RawObject& object : sections[s]) {
                offsets.push_back(out.size());
                out += ::fmt::format("{} {} obj\n{}\nendobj\n", object.number, object.generation, object.body);
            }
            const std::size_t xref = out.size();
            out += "xref\n";
            if (s == 0) out += "0 1\n0000000000 65535 f \n";
            for (std::size_t i = 0; i < sections[s].size(); ++i) {
                out += ::fmt::format("{} 1\n{:010} {:05} n \n", sections[s][i].number, offsets[i],
                                     sections[s][i].generation);
            }
            out += ::fmt::format("trailer\n<< /Size {} /Root 1 0 R", size);
            if (s > 0) out += ::fmt::format(" /Prev {}", previous);
            out += ::fmt::format(" >>\nstartxref\n{}\n%%EOF\n", xref);
            previous = xref;
        }
        return out;
    }
};

}  // namespace korvelin::testing
