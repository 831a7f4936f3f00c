/*
 * Drops the calling thread's file permission overrides on construction and puts them back on
 * destruction. Only the effective set is lowered; the permitted set stays, which is what lets the
 * destructor raise it again.
 */
#include "support/without_root_override.hpp"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvelin::testing {
namespace {

constexpr unsigned kOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool read_caps(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool write_caps(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

WithoutRootOverride::WithoutRootOverride() {
    __user_cap_data_struct data[2]{};
    if (!read_caps(data)) return;
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    // The three overrides have numbers below 32, so they sit in the first of the two words.
    data[0].effective &= ~kOverrides;
    // If this fails, changed_ stays false and the destructor restores nothing.
    changed_ = write_caps(data);
}

WithoutRootOverride::~WithoutRootOverride() {
    if (!changed_) return;
    __user_cap_data_struct data[2]{};
    if (!read_caps(data)) return;
    data[0].effective = effective_[0];
    data[1].effective = effective_[1];
    write_caps(data);
}

}  // namespace korvelin::testing
