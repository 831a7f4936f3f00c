/*
 * Compiles a pattern on its first use, call_once making concurrent callers wait for that one
 * result.
 */
#include "base/static_pattern.hpp"

namespace korvelin::regex {

const Regex& StaticPattern::operator()() const {
    std::call_once(once_, [this] { compiled_ = new RegexPtr(compile_static(text_)); });
    return **compiled_;
}

}  // namespace korvelin::regex
