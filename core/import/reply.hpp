#pragma once
// What every statement import answers: the interface's file imports, adoption of a
// waiting file, and the bank connector's fetches.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvelin::registry {
struct Registry;
}

namespace korvelin::import {

// A statement whose contract no account holds yet; all texts, "%Y-%m-%d" days.
struct UnknownContract {
    std::string bank;
    std::string bank_name;
    std::string tail;  // the contract's last four characters
    std::string kind;  // class name of the contract, "счёт" when it has none
    std::string currency;
    std::string period_from;
    std::string period_to;  // covered_to
};

struct ImportReply {
    std::string file;  // the name the file came with
    bool ok = false;
    std::string message;
    std::optional<std::string> account;
    std::uint64_t added = 0;
    std::uint64_t replaced = 0;
    bool known = false;
    std::optional<std::string> snapshot;  // "%Y-%m-%d"
    std::optional<std::string> inbox;     // the file's name in the inbox when it stays there
    std::optional<UnknownContract> unknown;
};

// Parses the file again; none when it does not parse or its contract is known.
std::optional<UnknownContract> describe_unknown_contract(const std::filesystem::path& file,
                                                         const registry::Registry& registry);

}  // namespace korvelin::import
