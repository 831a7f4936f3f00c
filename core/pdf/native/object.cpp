#include "pdf/native/object.hpp"

#include <charconv>
#include <string_view>
#include <system_error>

namespace korvelin::pdf::native {

// Reals are 32-bit floats in our reader: the text is rounded to float once, as a
// float parser would, so a value never differs by a double rounding.
std::optional<double> real_number(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float f = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
    if (ec == std::errc() && end == s.data() + s.size()) return static_cast<double>(f);
    double d = 0;
    auto [end2, ec2] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec2 == std::errc() && end2 == s.data() + s.size()) return static_cast<double>(static_cast<float>(d));
    return std::nullopt;
}

std::optional<double> number_value(QPDFObjectHandle object) {
    if (object.isInteger()) return static_cast<double>(object.getIntValue());
    if (object.isReal()) return real_number(object.getRealValue());
    return std::nullopt;
}

std::optional<QPDFObjectHandle> as_dict(QPDFObjectHandle object) {
    if (object.isDictionary()) return object;
    if (object.isStream()) return object.getDict();
    return std::nullopt;
}

std::optional<QPDFObjectHandle> entry(QPDFObjectHandle dict, const std::string& key) {
    if (!dict.isDictionary() || !dict.hasKey(key)) return std::nullopt;
    return dict.getKey(key);
}

std::optional<QPDFObjectHandle> resource_dict(QPDFObjectHandle dict, const std::string& key) {
    auto value = entry(dict, key);
    if (!value) return std::nullopt;
    return as_dict(*value);
}

}  // namespace korvelin::pdf::native
