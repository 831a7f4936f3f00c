#pragma once
// Texts as a plain-text journal takes them, which hledger and ledger read alike: an
// account name stays one name (no ":" of its own, no run of spaces, no leading "(" or
// "["), a description stays on its line and out of the comment, a commodity is one
// symbol. Every Unicode White_Space character is a blank, as hledger reads it (two of
// them would end an account name there), and the zero-width and bidirectional formatting
// characters are dropped. Names that would come out alike are told apart.
#include <map>
#include <string>
#include <string_view>

namespace korvelin::exports::journal {

// One part of an account name: runs of blanks (any White_Space or other control
// character) become one ASCII space and the ends are trimmed, invisible formatting
// characters (U+200B, U+200E, U+200F, U+202A–U+202E, U+2060–U+2064, U+2066–U+2069,
// U+FEFF) are dropped; ":" and a leading "(" or "[" become their full-width forms, so
// that the journal reads it as the one real account it names. Empty: `fallback`.
std::string name_part(std::string_view text, std::string_view fallback);

// A description on the transaction's line: blanks and invisible formatting as in a name
// part, and ";" (where hledger begins a comment) its full-width form.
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
