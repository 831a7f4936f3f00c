// Self-update: checking the signed feed and installing a newer release.
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"

namespace korvelin::commands {

Answer wrapper::update_check(const App&, const std::string&) { return not_connected("update_check"); }

Answer wrapper::update_install(const App&, const std::string&) { return not_connected("update_install"); }

}  // namespace korvelin::commands
