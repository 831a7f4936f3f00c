#pragma once
// Keys to writing connections (store/write_key.hpp) for tests and test tools: a database
// made, filled or broken on purpose. Only this library makes them, and no target of the
// program links it.
#include "store/write_key.hpp"

namespace korvelin::testing {

// One key for the whole test process, handed out by reference.
const store::WriteKey& write_key();

}  // namespace korvelin::testing
