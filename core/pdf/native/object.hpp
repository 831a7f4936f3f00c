#pragma once
// Reading values out of qpdf's objects the way the text layer needs them.
#include <optional>
#include <string>
#include <string_view>

#include <qpdf/QPDFObjectHandle.hh>

namespace korvelin::pdf::native {

// An integer exactly, a real as the 32-bit float the file's text gives; none for
// any other object. References are followed.
std::optional<double> number_value(QPDFObjectHandle object);

// A real number's text read as a 32-bit float; none when it is no number.
std::optional<double> real_number(std::string_view text);

// The object as a dictionary: a dictionary itself, or the dictionary of a stream;
// none otherwise. References are followed.
std::optional<QPDFObjectHandle> as_dict(QPDFObjectHandle object);

// A dictionary's entry as a dictionary (see as_dict); none when the key is missing.
std::optional<QPDFObjectHandle> resource_dict(QPDFObjectHandle dict, const std::string& key);

// A dictionary's entry; none when `dict` is no dictionary or has no such key.
std::optional<QPDFObjectHandle> entry(QPDFObjectHandle dict, const std::string& key);

}  // namespace korvelin::pdf::native
