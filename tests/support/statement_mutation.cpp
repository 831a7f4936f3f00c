#include "support/statement_mutation.hpp"

#include <gtest/gtest.h>

namespace korvelin::testing {

void expect_each_error(const Layout& base, const std::vector<Mutation>& mutations, const LayoutParser& parse) {
    for (const Mutation& m : mutations) {
        Layout l = base;
        m.apply(l);
        auto st = parse(l);
        if (st) {
            ADD_FAILURE() << m.name << ": parsed, expected " << m.message;
            continue;
        }
        EXPECT_EQ(st.error(), m.message) << m.name;
    }
}

}  // namespace korvelin::testing
