// The statements kept for adoption: by name and digest (a bank file's by all of its
// reading), bounded by their operations, the oldest dropped first.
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

// A bank file of `operations` rows in each of `statements` statements, read from `bytes`
// (their digest "#" and the bytes) as `reading`.
KeptBankFile file_of(std::size_t operations, const std::string& bytes, BankFileReading reading = {},
                     std::size_t statements = 1) {
    KeptBankFile file{{}, "#" + bytes, std::move(reading), {}};
    file.mapped.mapped.statements.resize(statements);
    for (statement::Statement& st : file.mapped.mapped.statements) st.operations.resize(operations);
    file.mapped.mapped.skipped = 7;
    return file;
}

TEST(KeptStatements, ABankFileIsHandedOverOnlyForItsVeryBytesAndReading) {
    BankFileReading typed;
    typed.choices.choices.balances = bankfiles::TypedBalances{*Decimal::parse("1.00"), *Decimal::parse("2.00")};
    BankFileReading typed_otherwise = typed;
    typed_otherwise.choices.choices.balances->opening = *Decimal::parse("1.0");
    BankFileReading named;
    named.choices.profile = "ВТБ";
    BankFileReading unchecked;
    unchecked.choices.choices.accept_unchecked = true;
    BankFileReading profiles;
    profiles.profiles = "5:{,,,}";
    const struct {
        std::string what;
        BankFileReading kept;
        std::string bytes;
        BankFileReading asked;
        bool handed;
    } cases[] = {
        {"the same", {}, "aa", {}, true},
        {"other bytes", {}, "ab", {}, false},
        {"fewer bytes", {}, "a", {}, false},
        {"a profile named", {}, "aa", named, false},
        {"unchecked accepted", {}, "aa", unchecked, false},
        {"balances typed", {}, "aa", typed, false},
        {"balances typed alike", typed, "aa", typed, true},
        {"balances written otherwise", typed, "aa", typed_otherwise, false},
        {"the profiles stored otherwise", {}, "aa", profiles, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeptStatements kept;
        kept.keep_bank_file("x.csv", "aa", file_of(3, "aa", c.kept));
        EXPECT_TRUE(kept.holds_bank_file("x.csv"));
        EXPECT_FALSE(kept.holds_bank_file("y.csv"));
        EXPECT_EQ(kept.find("x.csv", "#aa"), nullptr);  // no PDF's statement
        EXPECT_EQ(kept.take_bank_file("y.csv", "aa", c.asked), std::nullopt);
        const std::optional<KeptBankFile> taken = kept.take_bank_file("x.csv", c.bytes, c.asked);
        ASSERT_EQ(taken.has_value(), c.handed);
        if (taken) {
            EXPECT_EQ(taken->sha256, "#aa");
            EXPECT_EQ(taken->mapped.mapped.statements.front().operations.size(), 3u);
            EXPECT_EQ(taken->mapped.mapped.skipped, 7u);
        }
        // Handed over or stale, it is kept no more.
        EXPECT_FALSE(kept.holds_bank_file("x.csv"));
        EXPECT_EQ(kept.take_bank_file("x.csv", "aa", c.kept), std::nullopt);
    }
}

TEST(KeptStatements, BankFilesCountEveryStatementsOperationsAndTheirBytesTowardsTheBounds) {
    KeptStatements kept(10, 8);
    kept.keep("a.pdf", read_of(4, "a"));
    kept.keep_bank_file("b.csv", "b", file_of(2, "b", {}, 2));  // 4 + 4
    EXPECT_EQ(kept.size(), 2u);
    kept.keep_bank_file("c.csv", "c", file_of(2, "c", {}, 2));  // a goes: 4 + 4
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.find("a.pdf", "a"), nullptr);
    kept.keep_bank_file("d.csv", "d", file_of(11, "d"));  // past the operations' bound alone
    EXPECT_FALSE(kept.holds_bank_file("d.csv"));
    kept.keep_bank_file("e.csv", "123456789", file_of(1, "123456789"));  // past the bytes' bound alone
    EXPECT_FALSE(kept.holds_bank_file("e.csv"));
    EXPECT_EQ(kept.size(), 2u);
    kept.keep_bank_file("f.csv", "1234567", file_of(1, "1234567"));  // 1 + 1 + 7 bytes: b goes
    EXPECT_FALSE(kept.holds_bank_file("b.csv"));
    EXPECT_TRUE(kept.holds_bank_file("c.csv"));
    EXPECT_TRUE(kept.holds_bank_file("f.csv"));
    // A name's PDF statement and its bank file take each other's place.
    kept.keep("c.csv", read_of(1, "#c"));
    EXPECT_FALSE(kept.holds_bank_file("c.csv"));
    kept.drop_digest("#1234567");
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_NE(kept.find("c.csv", "#c"), nullptr);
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
