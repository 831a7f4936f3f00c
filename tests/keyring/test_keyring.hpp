#pragma once
// The keyring tests run only inside tests/support/with_keyring.sh, which gives them a
// throw-away keyring in a temp HOME; anywhere else they refuse, so that they never
// touch the user's own keyring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace korvelin::testing {

// Fails the test (and, from SetUp, skips its body) outside the wrapper.
inline void require_test_keyring() {
    const char* marker = std::getenv("KORVELIN_TEST_KEYRING");
    const char* home = std::getenv("HOME");
    if (!marker || !home || std::string(marker) != home)
        GTEST_FAIL() << "run through tests/support/with_keyring.sh: a throw-away keyring is needed";
}

}  // namespace korvelin::testing
