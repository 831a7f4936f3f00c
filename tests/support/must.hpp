#pragma once
// Test setup has no use for a failure it cannot act on: the program's message is thrown.
#include <stdexcept>
#include <utility>

#include "base/result.hpp"

namespace korvelin::testing {

template <class T>
T must(Result<T> result) {
    if (!result) throw std::runtime_error(result.error());
    return std::move(result).value();
}

inline void must(Status status) {
    if (!status) throw std::runtime_error(status.error());
}

}  // namespace korvelin::testing
