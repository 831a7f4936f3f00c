#pragma once
// The answer of `banks`: each bank site of the connector with the state of its window
// and the statements that can be ordered now.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/enum_values.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

// The bank window: none open, open but not logged in, logged in. Also the `state` of
// the "bank-state" event.
enum class BankWindowState { Closed, Login, Ready };
inline constexpr BankWindowState kBankWindowStates[] = {BankWindowState::Closed, BankWindowState::Login,
                                                        BankWindowState::Ready};
static_assert(enum_values::lists_every_value(kBankWindowStates), "kBankWindowStates lists every BankWindowState in order");

// "closed", "login", "ready".
std::string_view json_name(BankWindowState state);

// One statement to order; the account number it is ordered by is not shown.
struct FetchJob {
    std::string account;  // folder
    std::string name;
    std::string from;  // "%Y-%m-%d"
    std::string to;
    std::string number;  // the bank's account number, not written

    static constexpr std::string_view record_name = "FetchJob";
    static constexpr auto fields() {
        return std::tuple{field("account", &FetchJob::account), field("name", &FetchJob::name),
                          day_field("from", &FetchJob::from), day_field("to", &FetchJob::to)};
    }
};

// The payload of the "bank-state" event.
struct BankStateEvent {
    std::string id;  // "t-bank"
    BankWindowState state = BankWindowState::Login;

    static constexpr std::string_view record_name = "BankStateEvent";
    static constexpr auto fields() {
        return std::tuple{field("id", &BankStateEvent::id), field("state", &BankStateEvent::state)};
    }
};

struct BankEntry {
    std::string id;     // "t-bank"
    std::string title;  // "Т-Банк"
    BankWindowState state = BankWindowState::Closed;
    std::vector<FetchJob> jobs;
    std::vector<std::string> skipped;  // one text per account that could not be planned

    static constexpr std::string_view record_name = "BankEntry";
    static constexpr auto fields() {
        return std::tuple{field("id", &BankEntry::id), field("title", &BankEntry::title),
                          field("state", &BankEntry::state), field("jobs", &BankEntry::jobs),
                          field("skipped", &BankEntry::skipped)};
    }
};

}  // namespace korvelin::records
