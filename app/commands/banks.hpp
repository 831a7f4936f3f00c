#pragma once
// The bank window from the interface: the list of bank sites with their state and plan,
// opening the bank's window and closing it, fetching statements through it and listing
// the bank's accounts that the store does not know.
#include <vector>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/bank_account.hpp"
#include "records/bank_entry.hpp"
#include "records/import_reply.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

// Runs on the blocking pool: the plans read the store and parse statement files.
Result<std::vector<records::BankEntry>> banks(const App& app);
// A new window gets its watcher; a window already open is brought to the front.
Status bank_open(const App& app, records::BankIdArgs bank);
Status bank_close(const App& app, records::BankIdArgs bank);

// The arguments are checked here, in order, and refused at once; the run, from the
// plan to its last reply, waits its turn on the bank queue.
Result<QueuedRun<std::vector<records::ImportReply>>> bank_fetch(const App& app, records::BankIdArgs bank);
Result<QueuedRun<records::ImportReply>> bank_fetch_gap(const App& app, records::BankFetchGapArgs args);
Result<QueuedRun<std::vector<records::BankAccount>>> bank_accounts(const App& app, records::BankIdArgs bank);
Result<QueuedRun<records::ImportReply>> bank_fetch_account(const App& app, records::BankFetchAccountArgs args);

}  // namespace korvelin::commands
