#include "commands/broker.hpp"

#include "base/secret_text.hpp"
#include "shell/keyring.hpp"

namespace korvelin::commands {

invest::token::Keyring system_keyring() {
    return {&shell::keyring::read_token, &shell::keyring::write_token, &shell::keyring::erase_token};
}

Status invest_token(records::InvestTokenArgs args) {
    if (!args.token) return invest::token::clear(system_keyring());
    Status stored = invest::token::set(system_keyring(), *args.token);
    wipe(*args.token);
    return stored;
}

}  // namespace korvelin::commands
