#pragma once
// Reading values out of qpdf's objects the way the text layer needs them. What is read
// by reference is counted against the document's bound of elements (see budget.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/native/budget.hpp"

namespace korvelin::pdf::native {

// The whole object number and generation of an object read by reference, as one key.
std::uint64_t object_key(QPDFObjectHandle object);

// Counts, once for the document, the elements of an object read by reference: those of
// its arrays and dictionaries (a stream's dictionary too), down to the references in
// them, which are counted when they are followed. A direct object is counted with the
// object that holds it. Throws BudgetExceeded past the bound.
void count_elements(QPDFObjectHandle object, Budget& budget);

// An integer exactly, a real as the 32-bit float the file's text gives; none for
// any other object. References are followed.
std::optional<double> number_value(QPDFObjectHandle object, Budget& budget);

// A real number's text read as a 32-bit float; none when it is no number.
std::optional<double> real_number(std::string_view text);

// The object as a dictionary: a dictionary itself, or the dictionary of a stream;
// none otherwise. References are followed.
std::optional<QPDFObjectHandle> as_dict(QPDFObjectHandle object, Budget& budget);

// A dictionary's entry as a dictionary (see as_dict); none when the key is missing.
std::optional<QPDFObjectHandle> resource_dict(QPDFObjectHandle dict, const std::string& key, Budget& budget);

// A dictionary's entry; none when `dict` is no dictionary or has no such key.
std::optional<QPDFObjectHandle> entry(QPDFObjectHandle dict, const std::string& key, Budget& budget);

}  // namespace korvelin::pdf::native
