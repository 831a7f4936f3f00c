#pragma once
// A pattern written in the program itself, compiled as compile_static does on its first
// call and kept for the life of the process (never destroyed, so a thread still running
// at exit can go on using it): `const regex::StaticPattern time_pattern{R"(…)"};` is then
// called as `time_pattern()`.
#include <mutex>
#include <string_view>

#include "base/regex.hpp"

namespace korvelin::regex {

class StaticPattern {
public:
    constexpr explicit StaticPattern(std::string_view text) : text_(text) {}
    StaticPattern(const StaticPattern&) = delete;
    StaticPattern& operator=(const StaticPattern&) = delete;
    const Regex& operator()() const;

private:
    std::string_view text_;
    mutable std::once_flag once_;
    mutable const RegexPtr* compiled_ = nullptr;
};

}  // namespace korvelin::regex
