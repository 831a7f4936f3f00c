// The reading commands: each reaches the cached book through AppState::with_book and
// hands it to its view (history alone reads the database without the book).
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

Answer wrapper::overview(const App&, const std::string& args) {
    return decoded_stub<records::PeriodArgs>("overview", args);
}

Answer wrapper::analytics(const App&, const std::string& args) {
    return decoded_stub<records::PeriodArgs>("analytics", args);
}

Answer wrapper::completeness(const App&, const std::string&) { return not_connected("completeness"); }

Answer wrapper::history(const App&, const std::string& args) {
    return decoded_stub<records::HistoryArgs>("history", args);
}

Answer wrapper::operations(const App&, const std::string& args) {
    return decoded_stub<records::OperationsArgs>("operations", args);
}

Answer wrapper::directory(const App&, const std::string&) { return not_connected("directory"); }

Answer wrapper::category_rule_preview(const App&, const std::string& args) {
    return decoded_stub<records::CategoryRulePreviewArgs>("category_rule_preview", args);
}

Answer wrapper::tax_year(const App&, const std::string& args) {
    return decoded_stub<records::TaxYearArgs>("tax_year", args);
}

Answer wrapper::distribution(const App&, const std::string&) { return not_connected("distribution"); }

Answer wrapper::pay_periods(const App&, const std::string&) { return not_connected("pay_periods"); }

}  // namespace korvelin::commands
