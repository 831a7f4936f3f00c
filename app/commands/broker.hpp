#pragma once
// The broker commands' access to the token in the system's secret store.
#include "base/result.hpp"
#include "invest/token.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

// The token store over the system keyring.
invest::token::Keyring system_keyring();

// `invest_token`: a text stores the token, none removes it. The argument is wiped here.
Status invest_token(records::InvestTokenArgs args);

}  // namespace korvelin::commands
