#pragma once
// A ledger for tests, a few lines each: a real database made by the writing open, with
// accounts, statements written by the real statement writer (so fingerprints and
// statement ids are real), balances, parties, aliases, cards, categories, rules,
// manual choices, proposals and rates. Every failure throws std::runtime_error with
// the program's own message.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "ledger/book.hpp"
#include "registry/registry.hpp"
#include "statement/statement.hpp"
#include "store/sqlite.hpp"
#include "support/temp_dir.hpp"

namespace korvelin::testing {

struct PartyOptions {
    std::optional<std::string> incoming = std::nullopt;  // "refund"
    std::optional<std::string> category = std::nullopt;  // a category name
    bool untracked = false;
    std::optional<std::string> bank = std::nullopt;
};

class TestLedger {
public:
    // A fresh temp data folder, removed with the ledger.
    TestLedger();
    // The data folder given (created when missing); its database is data/korvelin.db.
    explicit TestLedger(std::filesystem::path data_dir);
    ~TestLedger();

    const std::filesystem::path& data_dir() const { return data_dir_; }
    std::filesystem::path db_path() const;
    store::Connection& db() { return db_; }

    // An own account and its first contract; the bank is the folder before "/".
    TestLedger& account(std::string_view folder, std::string_view name, std::string_view contract,
                        std::string_view currency = "RUB");
    // One more contract of an account.
    TestLedger& contract(std::string_view folder, std::string_view number, std::string_view currency = "RUB");

    // An operation waiting for the next flush; set the other fields on the result
    // (card, kind, book_date...) right away.
    statement::ParsedOperation& op(std::string_view contract, Day day, std::int64_t kopecks,
                                       std::string description);
    // Writes the waiting operations: one statement per contract over their days, all
    // of them full days. Reading helpers flush first.
    void flush();
    // Writes one statement as given (its file digest is made up); returns its id.
    std::int64_t statement(const statement::Statement& s);
    // The id and fingerprint of the only stored operation with that description.
    std::int64_t op_id(std::string_view description);
    std::string fp(std::string_view description);

    TestLedger& snapshot(std::string_view folder, Day day, std::int64_t kopecks, std::string_view note = "");
    TestLedger& owner(std::string_view label);  // renames the owner party
    TestLedger& party(std::string_view label, const PartyOptions& options = {});
    TestLedger& alias(std::string_view party_label, std::string_view pattern);
    TestLedger& owner_alias(std::string_view pattern);
    TestLedger& contract_alias(std::string_view contract, std::string_view pattern);
    TestLedger& card(std::string_view tail, std::string_view holder);
    TestLedger& category(std::string_view name, std::string_view kind);
    TestLedger& rule(std::string_view category_name, std::string_view pattern);
    // A hand-picked category for the operation with that description.
    TestLedger& manual(std::string_view description, std::string_view category_name);
    // Pending proposals of the outside agent: a rule, or a category for one operation.
    std::int64_t rule_proposal(std::string_view category_name, std::string_view pattern, std::string_view note = "");
    std::int64_t op_proposal(std::string_view category_name, std::string_view description,
                             std::string_view note = "");
    TestLedger& rate(std::string_view currency, Day day, std::string_view rate);
    // Any SQL batch on the ledger's connection.
    TestLedger& sql(std::string_view batch);

    registry::Registry registry();
    // The book as a reading command builds it, on a read-only connection.
    ledger::Book book();

private:
    std::int64_t category_id(std::string_view name);
    std::int64_t write(const statement::Statement& s, const registry::Registry& reg);

    std::unique_ptr<TempDir> owned_;
    std::filesystem::path data_dir_;
    store::Connection db_;
    std::map<std::string, std::string, std::less<>> currencies_;  // contract -> currency
    std::map<std::string, std::deque<statement::ParsedOperation>, std::less<>> pending_;
    int statements_ = 0;
};

}  // namespace korvelin::testing
