#pragma once
// The rows of a file a profile reads (a CSV's or a sheet's, a PDF's lines cut by its
// edges) mapped by the profile's columns into one statement per account, and those
// statements checked along the ladder against what the file prints.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bankfiles/file_statements.hpp"
#include "bankfiles/ladder.hpp"
#include "bankfiles/profile.hpp"
#include "bankfiles/table.hpp"
#include "base/day.hpp"
#include "base/result.hpp"
#include "statement/statement.hpp"

namespace korvelin::bankfiles {

// One account's rows as they are read.
struct AccountRows {
    statement::Statement statement;
    std::optional<BalanceColumn> balances;
    // A preview's: each operation's row of the table, to map the ones shown whole.
    std::vector<std::size_t> rows = {};
};

struct ProfileRows {
    std::vector<AccountRows> accounts;  // in the file's order
    std::uint64_t skipped = 0;
    std::uint64_t pending = 0;
};

// How a row of the table is named in messages, by its index: "в строке N" in a table file.
using RowName = std::function<std::string(std::size_t index)>;
std::string table_row_name(std::size_t index);

// The rows of `table` from `first` on, mapped by `profile`'s columns. Refused, naming the
// row: more cells than the header, an unreadable day or amount, two currencies for one
// account, no account number; a file of no booked row. With `let_go` (the table's own
// rows), each row is emptied once mapped and the freed memory given back as it goes. With
// `preview`, the day and amount columns' cells are taken where parsed before on this
// table and kept as parsed now, and an operation's texts are left out where the file's
// text rules keep them as they are (file_statements.hpp).
Result<ProfileRows> profile_rows(const Table& table, std::size_t first, const Profile& profile, const RowName& where,
                                 std::vector<std::string>* let_go = nullptr, const PreviewMapping* preview = nullptr);

// What the file prints beside its rows, as the profile finds it.
struct FileFigures {
    Printed printed;
    std::optional<Day> from;
    std::optional<Day> to;
    // The profile asks for figures: they belong to one account.
    bool named = false;
};

// Each account's statement checked along the ladder, its rows oldest first and its
// period the file's or its rows'. With `rows_of`, each statement's operations' table rows
// as they were put in (a preview's mapping keeps them).
Result<FileStatements> climbed_statements(ProfileRows rows, const FileFigures& figures, const ImportChoices& choices,
                                          std::vector<std::vector<std::size_t>>* rows_of = nullptr);

}  // namespace korvelin::bankfiles
