// The statements kept for adoption: by name and digest, bounded by their operations,
// the oldest dropped first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "import/kept_statements.hpp"

namespace korvelin::import {
namespace {

// A statement of `operations` rows read from bytes of the digest `sha256`.
std::shared_ptr<const InboxStatement> read_of(std::size_t operations, const std::string& sha256) {
    InboxStatement read;
    read.statement.contract = "40817810000000012345";
    read.statement.operations.resize(operations);
    read.sha256 = sha256;
    return std::make_shared<const InboxStatement>(std::move(read));
}

TEST(KeptStatements, AStatementIsFoundOnlyForTheBytesItWasReadFrom) {
    KeptStatements kept;
    const auto read = read_of(3, "aa");
    kept.keep("x.pdf", read);
    EXPECT_EQ(kept.find("y.pdf", "aa"), nullptr);
    EXPECT_EQ(kept.find("x.pdf", "aa"), read);
    EXPECT_EQ(kept.find("x.pdf", "aa"), read);  // found again until dropped
    // Other bytes under that name: what was kept is stale and goes.
    EXPECT_EQ(kept.find("x.pdf", "bb"), nullptr);
    EXPECT_EQ(kept.find("x.pdf", "aa"), nullptr);
    EXPECT_EQ(kept.size(), 0u);
}

TEST(KeptStatements, TheOldestGoFirstWhenTheOperationsPassTheBound) {
    KeptStatements kept(10);
    kept.keep("a.pdf", read_of(4, "a"));
    kept.keep("b.pdf", read_of(4, "b"));
    kept.keep("a.pdf", read_of(2, "a2"));  // the name's new bytes, kept last
    kept.keep("c.pdf", read_of(4, "c"));   // 4 + 2 + 4: b stays too
    EXPECT_EQ(kept.size(), 3u);
    kept.keep("d.pdf", read_of(3, "d"));  // b goes, then 2 + 4 + 3
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.find("b.pdf", "b"), nullptr);
    EXPECT_NE(kept.find("a.pdf", "a2"), nullptr);
    EXPECT_NE(kept.find("c.pdf", "c"), nullptr);
    EXPECT_NE(kept.find("d.pdf", "d"), nullptr);
    // Beyond the bound on its own: not kept, and nothing else is dropped for it.
    kept.keep("e.pdf", read_of(11, "e"));
    EXPECT_EQ(kept.find("e.pdf", "e"), nullptr);
    EXPECT_EQ(kept.size(), 3u);
    // Once freed, the room is there again: 2 + 3 + 5.
    kept.drop("c.pdf");
    kept.keep("f.pdf", read_of(5, "f"));
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_NE(kept.find("a.pdf", "a2"), nullptr);
}

TEST(KeptStatements, DroppingADigestDropsEveryCopy) {
    KeptStatements kept;
    kept.keep("a.pdf", read_of(1, "same"));
    kept.keep("a (2).pdf", read_of(1, "same"));
    kept.keep("b.pdf", read_of(1, "other"));
    kept.drop_digest("same");
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_NE(kept.find("b.pdf", "other"), nullptr);
}

}  // namespace
}  // namespace korvelin::import
