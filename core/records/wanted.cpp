/*
 * Unites two descriptions of what to read, keeping whatever either one keeps and changing neither.
 */
#include "records/wanted.hpp"

namespace korvelin::records::wanted_detail {

std::shared_ptr<const Wanted> merged(const std::shared_ptr<const Wanted>& a, const std::shared_ptr<const Wanted>& b) {
    if (!a) return b;
    if (!b || a == b) return a;
    if (a->whole) return a;
    if (b->whole) return b;
    // A shallow copy: children are still shared with `a`, so they are replaced below, not edited.
    auto out = std::make_shared<Wanted>(*a);
    for (const auto& [key, value] : b->keys) {
        auto& slot = out->keys[key];
        slot = merged(slot, value);
    }
    out->any_key = merged(out->any_key, b->any_key);
    out->element = merged(out->element, b->element);
    return out;
}

}  // namespace korvelin::records::wanted_detail
