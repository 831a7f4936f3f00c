#pragma once
// The broker commands' access to the token in the system's secret store.
#include <string>

#include "base/result.hpp"
#include "base/secret_text.hpp"
#include "commands/app.hpp"
#include "invest/token.hpp"
#include "records/bond_card.hpp"
#include "records/command_args.hpp"
#include "records/invest_view.hpp"

namespace korvelin::commands {

// The token store over the system keyring.
invest::token::Keyring system_keyring();

// `invest_token`: a text stores the token, none removes it. The argument is wiped here.
Status invest_token(records::InvestTokenArgs args);

// `invest`: whether a token is stored, and the portfolio as of the last
// synchronisation. Not anonymised.
Result<records::InvestView> invest(const App& app);

// `invest_sync`: one synchronisation with the broker, then its operations posted into
// the ledger; answers the counts.
Result<std::string> invest_sync(const App& app);
// The same with the token given: everything after the keyring.
Result<std::string> invest_sync_with(const App& app, SecretText token);

// `invest_bond`: the page of one bond, read without the book.
Result<records::BondCard> invest_bond(const App& app, records::InvestBondArgs args);

}  // namespace korvelin::commands
