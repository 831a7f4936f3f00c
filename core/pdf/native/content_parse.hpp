#pragma once
// Content streams read into operations: operands and the operator that follows them.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/native/budget.hpp"

namespace korvelin::pdf::native {

// Texts point into the content or into the reader's keeping; they hold while the
// operation is handled.
struct Operand {
    enum class Kind { null, boolean, number, string, name, array, dict, word };
    Kind kind = Kind::null;
    double number = 0;
    std::string_view bytes;      // a string's bytes, a name with its slash, a word
    std::vector<Operand> items;  // an array's elements (a dictionary's are not kept)
};

struct Operation {
    std::string_view op;
    std::vector<Operand> operands;
};

// Hands every operation to `handle` in order. False when the bytes are no valid content
// (a bad token, an unbalanced array or dictionary, an unfinished inline image); the
// operations handed before the fault were handed all the same. Every token read is
// spent from the budget.
bool parse_content(std::string_view bytes, Budget& budget, const std::function<void(const Operation&)>& handle);

}  // namespace korvelin::pdf::native
