// The bank connector's commands: the bank's web window and the statements fetched through
// it. The long ones hand their work to the blocking pool.
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

Answer wrapper::banks(const App&, const std::string&) { return not_connected("banks"); }

Answer wrapper::bank_open(const App&, const std::string& args) {
    return decoded_stub<records::BankIdArgs>("bank_open", args);
}

Answer wrapper::bank_close(const App&, const std::string& args) {
    return decoded_stub<records::BankIdArgs>("bank_close", args);
}

Answer wrapper::bank_fetch(const App&, const std::string& args) {
    return decoded_stub<records::BankIdArgs>("bank_fetch", args);
}

Answer wrapper::bank_fetch_gap(const App&, const std::string& args) {
    return decoded_stub<records::BankFetchGapArgs>("bank_fetch_gap", args);
}

Answer wrapper::bank_accounts(const App&, const std::string& args) {
    return decoded_stub<records::BankIdArgs>("bank_accounts", args);
}

Answer wrapper::bank_fetch_account(const App&, const std::string& args) {
    return decoded_stub<records::BankFetchAccountArgs>("bank_fetch_account", args);
}

}  // namespace korvelin::commands
