#pragma once
// The bank window from the interface: the list of bank sites with their state and plan,
// opening the bank's window and closing it.
#include <vector>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/bank_entry.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

// Runs on the blocking pool: the plans read the store and parse statement files.
Result<std::vector<records::BankEntry>> banks(const App& app);
// A new window gets its watcher; a window already open is brought to the front.
Status bank_open(const App& app, records::BankIdArgs bank);
Status bank_close(const App& app, records::BankIdArgs bank);

}  // namespace korvelin::commands
