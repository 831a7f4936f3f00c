#include "support/write_key.hpp"

namespace korvelin::testing {

// The friend store::WriteKey names for tests: defined here alone.
struct TestWriteKeys {
    static const store::WriteKey& key() {
        static const store::WriteKey kept;
        return kept;
    }
};

const store::WriteKey& write_key() { return TestWriteKeys::key(); }

}  // namespace korvelin::testing
