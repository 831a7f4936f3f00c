/*
 * Declares command wrappers that share one shape: the program and the call's raw argument text go
 * in, and the finished answer comes back as the return value. That makes them different from the
 * wrappers `run_wrapper` calls, which are handed a `Respond` and may answer later from a queue.
 * Many share a name with a command body, so they sit in a namespace of their own.
 */
#pragma once
// The wrappers of all commands, one declaration each, grouped by the file that holds
// them. The table in table.cpp maps each command name to its wrapper.
#include <string>

#include "commands/app.hpp"

namespace korvelin::commands::wrapper {

// about.cpp
Answer about(const App& app, const std::string& args);
// update.cpp
Answer update_check(const App& app, const std::string& args);
// The `wrapper` namespace matters for names like this one: a row passes its body as an `auto`
// template argument, which cannot be deduced from an overloaded name, so a second `update_install`
// directly in `commands` would make the row ambiguous.
Answer update_install(const App& app, const std::string& args);
// reading.cpp
Answer overview(const App& app, const std::string& args);
Answer analytics(const App& app, const std::string& args);
Answer completeness(const App& app, const std::string& args);
Answer history(const App& app, const std::string& args);
Answer operations(const App& app, const std::string& args);
Answer directory(const App& app, const std::string& args);
Answer category_rule_preview(const App& app, const std::string& args);
Answer tax_year(const App& app, const std::string& args);
Answer distribution(const App& app, const std::string& args);
Answer pay_periods(const App& app, const std::string& args);
// marks.cpp
Answer mark_suggest(const App& app, const std::string& args);
Answer mark_preview(const App& app, const std::string& args);
Answer untracked_suggest(const App& app, const std::string& args);
Answer untracked_preview(const App& app, const std::string& args);
// edits.cpp
Answer registry_edit(const App& app, const std::string& args);
Answer budget_edit(const App& app, const std::string& args);
// snapshots.cpp
Answer snapshots(const App& app, const std::string& args);
Answer set_snapshot(const App& app, const std::string& args);
Answer delete_snapshot(const App& app, const std::string& args);
// statements.cpp
Answer import_pdf(const App& app, const std::string& args);
// The argument text is borrowed by const reference, so a wrapper of this shape cannot free it
// before the work, as the `run` template does with its own copy.
Answer adopt_pdf(const App& app, const std::string& args);
// banks.cpp
Answer banks(const App& app, const std::string& args);
Answer bank_open(const App& app, const std::string& args);
Answer bank_close(const App& app, const std::string& args);
Answer bank_fetch(const App& app, const std::string& args);
Answer bank_fetch_gap(const App& app, const std::string& args);
Answer bank_accounts(const App& app, const std::string& args);
Answer bank_fetch_account(const App& app, const std::string& args);
// invest.cpp
Answer invest(const App& app, const std::string& args);
Answer invest_token(const App& app, const std::string& args);
Answer invest_sync(const App& app, const std::string& args);
Answer invest_bond(const App& app, const std::string& args);
// links.cpp
Answer open_link(const App& app, const std::string& args);

}  // namespace korvelin::commands::wrapper
