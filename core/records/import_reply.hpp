#pragma once
// What every statement import answers: the interface's file imports, adoption of a
// waiting file, and the bank connector's fetches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "records/fields.hpp"

namespace korvelin::records {

// A statement whose contract no account holds yet; all texts, "%Y-%m-%d" days.
struct UnknownContract {
    std::string bank;
    std::string bank_name;
    std::string tail;  // the contract's last four characters
    std::string kind;  // class name of the contract, "счёт" when it has none
    std::string currency;
    std::string period_from;
    std::string period_to;  // covered_to

    static constexpr std::string_view record_name = "UnknownContract";
    static constexpr auto fields() {
        return std::tuple{field("bank", &UnknownContract::bank),           field("bank_name", &UnknownContract::bank_name),
                          field("tail", &UnknownContract::tail),           field("kind", &UnknownContract::kind),
                          field("currency", &UnknownContract::currency),   day_field("period_from", &UnknownContract::period_from),
                          day_field("period_to", &UnknownContract::period_to)};
    }
};

struct ImportReply {
    std::string file;  // the name the file came with
    bool ok = false;
    std::string message;
    std::optional<std::string> account;
    std::uint64_t added = 0;
    std::uint64_t replaced = 0;
    // How far the statement was checked: "printed", "balance", "joined", "typed" or "none"; none
    // when nothing was stored.
    std::optional<std::string> level;
    std::uint64_t skipped = 0;  // rows a bank file's profile leaves out by status
    std::uint64_t pending = 0;  // rows still in processing: held apart, not booked
    std::optional<std::string> folder;  // the account's folder
    bool known = false;
    std::optional<std::string> snapshot;  // "%Y-%m-%d"
    std::optional<std::string> inbox;     // the file's name in the inbox when it stays there
    std::optional<UnknownContract> unknown;

    static constexpr std::string_view record_name = "ImportReply";
    static constexpr auto fields() {
        return std::tuple{field("file", &ImportReply::file),         field("ok", &ImportReply::ok),
                          field("message", &ImportReply::message),   field("account", &ImportReply::account),
                          field("added", &ImportReply::added),       field("replaced", &ImportReply::replaced),
                          field("level", &ImportReply::level),       field("skipped", &ImportReply::skipped),
                          field("pending", &ImportReply::pending),   field("folder", &ImportReply::folder),
                          field("known", &ImportReply::known),       day_field("snapshot", &ImportReply::snapshot),
                          field("inbox", &ImportReply::inbox),       field("unknown", &ImportReply::unknown)};
    }
};

}  // namespace korvelin::records
