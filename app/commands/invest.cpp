// The broker: the token in the system's secret store, the synchronisation, and the
// investment views.
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"

namespace korvelin::commands {

// Reads whether a token is stored before the view is built.
Answer wrapper::invest(const App&, const std::string&) { return not_connected("invest"); }

// The token is a secret: no text of this command ever repeats what was sent. A call
// whose text does not parse is refused without the parser's excerpt of it.
Answer wrapper::invest_token(const App&, const std::string& args) {
    constexpr std::string_view kCommand = "invest_token";
    Result<records::InvestTokenArgs> decoded = records::read_args<records::InvestTokenArgs>(kCommand, args);
    if (!decoded) {
        if (decoded.error().starts_with("invalid args `token`")) return std::move(decoded).take_error();
        return fail("invalid args for command `invest_token`: аргументы не разобраны");
    }
    return not_connected(kCommand);
}

Answer wrapper::invest_sync(const App&, const std::string&) { return not_connected("invest_sync"); }

Answer wrapper::invest_bond(const App&, const std::string& args) {
    return decoded_stub<records::InvestBondArgs>("invest_bond", args);
}

}  // namespace korvelin::commands
