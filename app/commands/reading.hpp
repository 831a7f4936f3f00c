#pragma once
// The bodies of the reading commands. Each reaches the cached book through
// AppState::with_book and hands it to its view with the display of the call; history
// alone reads the database without the book's lock, keeping what it read with the book
// when one stands for the database.
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "commands/app.hpp"
#include "records/analytics.hpp"
#include "records/command_args.hpp"
#include "records/completeness.hpp"
#include "records/directory.hpp"
#include "records/history.hpp"
#include "records/ops_page.hpp"
#include "records/overview.hpp"
#include "records/rule_preview.hpp"
#include "records/written.hpp"
#include "view/anon.hpp"

namespace korvelin::commands {

// Refuses a day that does not read and a period longer than two centuries, as every
// reading command does.
Status check_period(std::string_view start, std::string_view end);

Result<records::Overview> overview(const App& app, view::Display display, records::PeriodArgs period);
Result<records::Analytics> analytics(const App& app, view::Display display, records::PeriodArgs period);
Result<records::Completeness> completeness(const App& app, view::Display display);
Result<records::Written<std::vector<records::BalanceDay>>> history(const App& app, records::HistoryArgs days);
Result<records::OpsPage> operations(const App& app, view::Display display, records::OperationsArgs args);
Result<std::vector<records::AccountStatements>> statements(const App& app, view::Display display,
                                                           records::StatementsArgs args);
Result<records::Directory> directory(const App& app, view::Display display);
Result<records::RulePreview> category_rule_preview(const App& app, view::Display display,
                                                   records::CategoryRulePreviewArgs rule);

}  // namespace korvelin::commands
