/*
 * Turns qpdf objects into plain numbers, dictionaries and entries, charging the budget for what is
 * read by reference. The readers pass an object through count_elements before handing on what it
 * holds. The budget's set of counted objects is their shared state, so reading one object through
 * several of them is charged once: resource_dict counts in entry and again in as_dict, and the
 * second count does nothing.
 */
#include "pdf/native/object.hpp"

#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvelin::pdf::native {

namespace {

bool has_elements(QPDFObjectHandle object) { return object.isArray() || object.isDictionary(); }

}  // namespace

// The number fills the high half and the generation the low: object 12, generation 0 gives 12 *
// 2^32. Going through 32 bits first keeps a negative value from spreading its sign over the other
// half.
std::uint64_t object_key(QPDFObjectHandle object) {
    const QPDFObjGen og = object.getObjGen();
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(og.getObj())) << 32) |
           static_cast<std::uint32_t>(og.getGen());
}

void count_elements(QPDFObjectHandle object, Budget& budget) {
    // The direct test comes first, since direct objects have no number of their own and would
    // share one key.
    if (!object.isIndirect() || !budget.counted_objects.insert(object_key(object)).second) return;
    std::size_t count = 0;
    // A list instead of recursion, so deep nesting cannot exhaust the call stack. `[1 [2 3] 5 0
    // R]` counts 3, then 2 for the inner array.
    std::vector<QPDFObjectHandle> pending{object.isStream() ? object.getDict() : object};
    while (!pending.empty()) {
        QPDFObjectHandle item = std::move(pending.back());
        pending.pop_back();
        if (item.isArray()) {
            const int n = item.getArrayNItems();
            count += static_cast<std::size_t>(n);
            for (int i = 0; i < n; ++i) {
                QPDFObjectHandle element = item.getArrayItem(i);
                // Stopping at references also ends the walk on objects that refer to each other in
                // a circle.
                if (!element.isIndirect() && has_elements(element)) pending.push_back(std::move(element));
            }
        } else if (item.isDictionary()) {
            for (auto [key, value] : item.ditems()) {
                ++count;
                if (!value.isIndirect() && has_elements(value)) pending.push_back(value);
            }
        }
    }
    spend_elements(budget, count);
}

// Reals are 32-bit floats in our reader: the text is rounded to float once, as a
// float parser would, so a value never differs by a double rounding.
std::optional<double> real_number(std::string_view s) {
    // from_chars takes a leading minus but no plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float f = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
    if (ec == std::errc() && end == s.data() + s.size()) return static_cast<double>(f);
    // Text out of float's range fails above; as a double it can still be read and narrowed, so a
    // tiny value becomes 0.
    double d = 0;
    auto [end2, ec2] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (ec2 == std::errc() && end2 == s.data() + s.size()) return static_cast<double>(static_cast<float>(d));
    return std::nullopt;
}

std::optional<double> number_value(QPDFObjectHandle object, Budget& budget) {
    count_elements(object, budget);
    // No rounding to float here: 16777217 would become 16777216.
    if (object.isInteger()) return static_cast<double>(object.getIntValue());
    if (object.isReal()) return real_number(object.getRealValue());
    return std::nullopt;
}

std::optional<QPDFObjectHandle> as_dict(QPDFObjectHandle object, Budget& budget) {
    count_elements(object, budget);
    if (object.isDictionary()) return object;
    if (object.isStream()) return object.getDict();
    return std::nullopt;
}

std::optional<QPDFObjectHandle> entry(QPDFObjectHandle dict, const std::string& key, Budget& budget) {
    // The type is tested first because hasKey expects a dictionary.
    if (!dict.isDictionary() || !dict.hasKey(key)) return std::nullopt;
    QPDFObjectHandle value = dict.getKey(key);
    count_elements(value, budget);
    return value;
}

std::optional<QPDFObjectHandle> resource_dict(QPDFObjectHandle dict, const std::string& key, Budget& budget) {
    auto value = entry(dict, key, budget);
    if (!value) return std::nullopt;
    return as_dict(*value, budget);
}

}  // namespace korvelin::pdf::native
