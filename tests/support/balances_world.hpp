#pragma once
// A small seeded world with what the balance reads must get right: sweeps left out of
// the sums, hand-entered balances on half the accounts, balances printed on most
// statements; and the two ways a book loaded from it meets the stored rows.
#include <filesystem>
#include <string_view>

#include "store/sqlite.hpp"

namespace korvelin::testing {

struct BookStandsCase {
    const char* name;
    const char* edit;  // SQL run on the world last
    bool summed;       // whether the book stands for the stored rows and sums them
};

// As stored, the book sums the operations itself; with a day stored in another form it
// steps aside for the reads.
inline constexpr BookStandsCase kBookStandsCases[] = {
    {"as stored", "", true},
    {"a day in another form", "UPDATE operation SET date = '2024-3-05' WHERE id = (SELECT min(id) FROM operation);",
     false},
};

// Written into `dir`; its connection, open for writing. Throws on failure.
store::Connection balances_world(const std::filesystem::path& dir, std::string_view edit);

}  // namespace korvelin::testing
