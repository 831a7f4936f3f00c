#pragma once
// Texts as a plain-text journal takes them, which hledger and ledger read alike: an
// account name stays one name (no ":" of its own, no run of spaces, no leading "(" or
// "["), a description stays on its line and out of the comment, a commodity is one
// symbol. Names that would come out alike are told apart.
#include <map>
#include <string>
#include <string_view>

namespace korvelin::exports::journal {

// One part of an account name: line breaks, tabs and runs of spaces become one space and
// the ends are trimmed; ":" and a leading "(" or "[" become their full-width forms, so
// that the journal reads it as the one real account it names. Empty: `fallback`.
std::string name_part(std::string_view text, std::string_view fallback);

// A description on the transaction's line: line breaks, tabs and runs of spaces become one
// space, and ";" (where hledger begins a comment) its full-width form.
std::string description(std::string_view text);

// A commodity symbol: a currency code of letters as it is, anything else quoted.
std::string commodity(std::string_view code);

// Full names handed out once each: a second key whose name comes out alike gets " (2)",
// " (3)" and so on, so that two accounts never share a name.
class Names {
public:
    // The name for `key`, made from `wanted` on its first call.
    const std::string& name(const std::string& key, const std::string& wanted);

private:
    std::map<std::string, std::string, std::less<>> by_key_;
    std::map<std::string, std::string, std::less<>> taken_;  // name -> key
};

}  // namespace korvelin::exports::journal
