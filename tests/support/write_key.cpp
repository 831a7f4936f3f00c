#include "support/write_key.hpp"

namespace korvelin::testing {

// The friend store::WriteKey names for tests: defined here alone.
struct TestWriteKeys {
    static store::WriteKey make() { return store::WriteKey(); }
};

store::WriteKey write_key() { return TestWriteKeys::make(); }

}  // namespace korvelin::testing
